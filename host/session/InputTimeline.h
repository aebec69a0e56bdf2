#pragma once
// The time stamps of the frames that went into the transform, in
// presentation order, so that a frame at the sink is matched to its input by
// its time: the numbers hold whatever the file's rate, frame order or first
// time stamp. Filled on the session's threads, read on the sink's.

#include "util/CriticalSection.h"

#include <windows.h>

#include <vector>

class CInputTimeline
{
public:
    // A frame that went in; out of order is fine (it is put in its place).
    void Add(LONGLONG time);
    UINT32 Count();
    // The index (from 0) of the input frame nearest in time; false while
    // there is none.
    bool Find(LONGLONG time, UINT32* pIndex);

private:
    CCritSec m_cs;
    std::vector<LONGLONG> m_times;  // sorted
};
