#pragma once
// The time of day in the line prefix. The local time is read once, at the
// first stamped line; later stamps add the stopwatch's elapsed time to it, so
// a stamp costs one counter reading and keeps millisecond resolution.
//
// Any thread may take a stamp. The state needs no lock: the first local time
// and the stopwatch's start are written once, inside a one-time
// initialisation that publishes them to every later reader, and the last
// stamp changes by one interlocked exchange that also hands back the one
// before it.

#include "diagnostics/CStopwatch.h"
#include "diagnostics/ITraceClock.h"

class CTraceTimeStamp
{
public:
    // Without a clock the platform's local time and a stopwatch are used.
    explicit CTraceTimeStamp(ITraceClock* pClock = nullptr);
    CTraceTimeStamp(const CTraceTimeStamp&) = delete;
    CTraceTimeStamp& operator=(const CTraceTimeStamp&) = delete;

    // The stamp of a new line in milliseconds since midnight; *plPrevious
    // receives the stamp of the line before, -1 when there was none.
    LONG Take(LONG* plPrevious);

    // The first local time plus the elapsed milliseconds, carried into
    // seconds, minutes and hours; 24 hours are taken off once only, so the
    // second day after the first stamp reads above 86400000.
    static LONG Compose(const SYSTEMTIME& stFirst, LONGLONG llElapsed);

private:
    static BOOL CALLBACK StartOnce(PINIT_ONCE pInitOnce, PVOID pParameter, PVOID* ppContext);

    ITraceClock* m_pClock;
    INIT_ONCE m_initFirst;   // pending until the first stamped line
    SYSTEMTIME m_stFirst;
    CStopwatch m_stopwatch;
    volatile LONG m_lLastStamp;
};
