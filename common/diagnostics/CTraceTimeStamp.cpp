/*
 * Turns one reading of the local time and a running elapsed time into line stamps. The first Take
 * runs StartOnce, and threads that arrive meanwhile wait for it; Compose then does the arithmetic
 * without touching any state.
 */
#include "diagnostics/CTraceTimeStamp.h"

CTraceTimeStamp::CTraceTimeStamp(ITraceClock* pClock)
    : m_pClock(pClock), m_stFirst(), m_lLastStamp(-1)
{
    InitOnceInitialize(&m_initFirst);
}

BOOL CALLBACK CTraceTimeStamp::StartOnce(PINIT_ONCE, PVOID pParameter, PVOID*)
{
    CTraceTimeStamp* pThis = static_cast<CTraceTimeStamp*>(pParameter);
    if (pThis->m_pClock)
    {
        // Start sets the local time and the zero point together, so the stopwatch stays unused
        // when a clock was given.
        pThis->m_pClock->Start(&pThis->m_stFirst);
        return TRUE;
    }
    GetLocalTime(&pThis->m_stFirst);
    pThis->m_stopwatch.Restart();
    return TRUE;
}

LONG CTraceTimeStamp::Take(LONG* plPrevious)
{
    InitOnceExecuteOnce(&m_initFirst, &CTraceTimeStamp::StartOnce, this, nullptr);
    LONGLONG llElapsed = m_pClock ? m_pClock->ElapsedMilliseconds() : m_stopwatch.ElapsedMilliseconds();
    LONG lStamp = Compose(m_stFirst, llElapsed);
    LONG lPrevious = InterlockedExchange(&m_lLastStamp, lStamp);
    if (plPrevious) *plPrevious = lPrevious;
    return lStamp;
}

// For example, 23:59:59.900 plus 250 ms carries through 1150 ms, 60 seconds and 60 minutes to hour
// 24, which becomes 0: the stamp is 150.
LONG CTraceTimeStamp::Compose(const SYSTEMTIME& stFirst, LONGLONG llElapsed)
{
    if (llElapsed < 0) llElapsed = 0;
    LONGLONG llMilliseconds = stFirst.wMilliseconds + llElapsed;
    LONGLONG llSeconds = stFirst.wSecond + llMilliseconds / 1000;
    llMilliseconds %= 1000;
    LONGLONG llMinutes = stFirst.wMinute + llSeconds / 60;
    llSeconds %= 60;
    LONGLONG llHours = stFirst.wHour + llMinutes / 60;
    llMinutes %= 60;
    if (llHours >= 24) llHours -= 24;
    LONGLONG llStamp = ((llHours * 60 + llMinutes) * 60 + llSeconds) * 1000 + llMilliseconds;
    // Stamps stop at the largest LONG, nearly 25 days, instead of turning negative.
    return llStamp > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(llStamp);
}
