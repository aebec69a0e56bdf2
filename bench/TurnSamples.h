#pragma once
// The times of one row, kept by turn. A frame and its floor are timed one
// after the other, and whichever goes second finds the caches the first left
// behind; a mode whose frames alternate (repeat or drop every second) has two
// kinds of frame besides. So a row's times form up to four clusters, and the
// median of all of them together falls into a gap between two clusters and
// jumps from run to run. The figure of a row is the mean of the clusters'
// medians: the cost of an average frame, whatever the turn.

#include "Benchmark.h"

#include <vector>

// The order of the pair, in runs of two frames: each kind of frame of an
// alternating mode goes first as often as it goes second.
inline bool FloorGoesFirst(int nFrame)
{
    return (nFrame / 2) % 2 != 0;
}

class TurnSamples
{
public:
    void Add(bool bSecond, int nFrame, double microseconds)
    {
        m_cells[(bSecond ? 2 : 0) + (nFrame % 2 != 0 ? 1 : 0)].push_back(microseconds);
    }

    double Figure()
    {
        double sum = 0;
        int cells = 0;
        for (std::vector<double>& cell : m_cells)
        {
            if (cell.empty()) continue;
            sum += Median(cell);
            ++cells;
        }
        return cells ? sum / cells : 0.0;
    }

private:
    std::vector<double> m_cells[4];
};
