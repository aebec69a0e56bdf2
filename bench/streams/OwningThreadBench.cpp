// Many streams handing their frames to one owning thread, as a multi-camera
// application's user-interface thread takes every stream's callback: N
// transforms bound on that thread (the callback called in it), each fed on a
// streaming thread of its own, against N hand-made floors at once, each with
// the same two copies and a bare PostMessage round trip of its own to the
// same thread. The goal is N times one stream's frames per second until the
// owner's core is full; the owner's share of its core is its processor time
// over the round's, and the last line names where the streams together stop
// gaining and whether the owner's core is full there.
#include "StreamsParts.h"

#include "BenchStream.h"
#include "Benchmark.h"
#include "BenchOwnerThread.h"
#include "RunTogether.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
const int kStreamCounts[] = { 1, 2, 4, 8, 16 };
const int kRounds = 7;
// The owner counts as full from this share of its core on.
const double kFullShare = 0.90;

struct RoundFigures
{
    double rate = 0;   // frames out per second, all streams
    double share = 0;  // of the owner's core
    bool operator<(const RoundFigures& other) const { return rate < other.rate; }
};

// One round of all streams at once, through the transforms or their floors.
RoundFigures RunRound(std::vector<std::unique_ptr<BenchStream>>& streams, BenchOwnerThread& owner, int cFrames,
                      bool bFloors, int* pcSkipped, int* pcFailed)
{
    for (const auto& pStream : streams) pStream->ResetCounts();
    const int cStreams = static_cast<int>(streams.size());
    const double busyBefore = owner.BusyMicroseconds();
    const double t = RunTogether(cStreams, [&](int k) {
        if (bFloors) streams[k]->RunFloor(cFrames);
        else streams[k]->RunFrames(cFrames);
    });
    const double busy = owner.BusyMicroseconds() - busyBefore;
    if (t <= 0) return {};
    if (bFloors) return { cStreams * cFrames * 1e6 / t, busy / t };
    int cDelivered = 0;
    for (const auto& pStream : streams)
    {
        cDelivered += pStream->Delivered();
        *pcSkipped += pStream->Skipped();
        *pcFailed += pStream->Failed();
    }
    return { cDelivered * 1e6 / t, busy / t };
}

// Where the streams together stop gaining: the fewest streams that reach
// nine tenths of the most frames per second, and how busy the owner is there.
void NameTheLimit(const std::vector<int>& counts, const std::vector<RoundFigures>& rows,
                  const std::vector<RoundFigures>& floorRows)
{
    if (rows.empty()) return;
    double peak = 0, floorPeak = 0;
    for (const RoundFigures& row : rows) peak = std::max(peak, row.rate);
    for (const RoundFigures& row : floorRows) floorPeak = std::max(floorPeak, row.rate);
    size_t at = 0;
    while (at + 1 < rows.size() && rows[at].rate < 0.9 * peak) ++at;
    std::printf("  limit: %.0f fps (the floors' %.0f) from %d streams on, the owner's core %.0f%% busy there: %s\n\n",
                peak, floorPeak, counts[at], rows[at].share * 100,
                rows[at].share >= kFullShare ? "the owner's core is full" : "the owner waits, its core is not full");
}

RoundFigures MedianRound(std::vector<RoundFigures>& rounds)
{
    std::sort(rounds.begin(), rounds.end());
    return rounds.empty() ? RoundFigures() : rounds[rounds.size() / 2];
}
}

void RunOwningThread(const FrameSize& size)
{
    const FramePathMode* pMode = FindFramePathMode("owning thread keep");
    if (!pMode) return;
    BenchOwnerThread owner;
    const int cFrames = 2 * IterationsFor(RowBytes(size) * size.height);
    std::printf("owning thread: N streams at once handing their frames to one owning thread (%s, keep), each on\n"
                "its own streaming thread, against N hand-made floors at once (2 copies and a bare PostMessage\n"
                "round trip to the same thread each); frames out per second of all streams together, the median\n"
                "of %d rounds of %d frames a stream; scaling: against N times one stream; owner busy: its\n"
                "processor time over the round's\n",
                size.label, kRounds, cFrames);
    std::printf("  %7s %15s %12s %7s %16s %8s %12s %12s %8s\n", "streams", "transforms fps", "floors fps", "ratio",
                "N x one stream", "scaling", "owner busy", "(floors)", "skipped");
    double oneStream = 0;
    std::vector<int> counts;
    std::vector<RoundFigures> rows, floorRows;
    for (const int cStreams : kStreamCounts)
    {
        std::vector<std::unique_ptr<BenchStream>> streams;
        if (!MakeStreams(cStreams, size, *pMode, owner, &streams)) return;
        std::vector<RoundFigures> transforms, floors;
        int cSkipped = 0, cFailed = 0;
        for (int round = 0; round < kRounds; ++round)
        {
            // Which goes first in a round takes turns.
            RoundFigures figures[2];
            for (int turn = 0; turn < 2; ++turn)
            {
                const bool bFloors = (turn == 0) == (round % 2 == 0);
                figures[bFloors ? 1 : 0] = RunRound(streams, owner, cFrames, bFloors, &cSkipped, &cFailed);
            }
            transforms.push_back(figures[0]);
            floors.push_back(figures[1]);
        }
        const RoundFigures tr = MedianRound(transforms), fl = MedianRound(floors);
        if (cStreams == 1) oneStream = tr.rate;
        const double goal = oneStream * cStreams;
        std::printf("  %7d %15.0f %12.0f %7.2f %16.0f %8.2f %11.0f%% %11.0f%% %8d\n", cStreams, tr.rate, fl.rate,
                    fl.rate > 0 ? tr.rate / fl.rate : 0.0, goal, goal > 0 ? tr.rate / goal : 0.0, tr.share * 100, fl.share * 100, cSkipped);
        if (cFailed) std::printf("  (%d frames failed)\n", cFailed);
        counts.push_back(cStreams);
        rows.push_back(tr);
        floorRows.push_back(fl);
        std::fflush(stdout);
    }
    NameTheLimit(counts, rows, floorRows);
}
