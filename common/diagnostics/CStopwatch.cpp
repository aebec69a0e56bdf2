/*
 * Measures elapsed milliseconds; Restart records both clocks, so ElapsedMilliseconds can fall back
 * on ticks.
 */
#include "diagnostics/CStopwatch.h"

void CStopwatch::Restart()
{
    m_dwStartTick = GetTickCount();
    if (m_llFrequency == 0)
    {
        LARGE_INTEGER frequency;
        if (!QueryPerformanceFrequency(&frequency)) return;
        m_llFrequency = frequency.QuadPart;
    }
    LARGE_INTEGER count;
    // -1 marks a failed reading and selects the tick count later.
    m_llStartCount = QueryPerformanceCounter(&count) ? count.QuadPart : -1;
}

LONGLONG CStopwatch::ElapsedMilliseconds() const
{
    LARGE_INTEGER now;
    if (m_llFrequency == 0 || m_llStartCount == -1 || !QueryPerformanceCounter(&now))
    {
        // Unsigned difference: the tick count's wrap does no harm.
        return static_cast<DWORD>(GetTickCount() - m_dwStartTick);
    }
    // Multiplying first keeps the fraction: 25,000 counts at 10,000,000 per second give 2 ms, not
    // 0.
    LONGLONG llElapsed = (now.QuadPart - m_llStartCount) * 1000 / m_llFrequency;
    return llElapsed > 0x7FFFFFFF ? 0x7FFFFFFF : llElapsed;
}
