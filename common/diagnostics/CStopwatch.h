#pragma once
// Milliseconds since the last start, from the high-resolution counter, or from
// the tick count when there is no counter.

#include <windows.h>

class CStopwatch
{
public:
    CStopwatch() { Restart(); }

    void Restart();
    // At most 0x7FFFFFFF.
    LONGLONG ElapsedMilliseconds() const;

private:
    LONGLONG m_llFrequency = 0;
    LONGLONG m_llStartCount = -1;
    DWORD m_dwStartTick = 0;
};
