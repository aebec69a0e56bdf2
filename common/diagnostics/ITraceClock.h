#pragma once
// Where the line stamps get the time: the local time once, then the elapsed
// milliseconds since that reading. The module uses the platform's clock; tests
// hand in a clock they control.

#include <windows.h>

class ITraceClock
{
public:
    virtual ~ITraceClock() = default;

    // Reads the local time and restarts the elapsed time from there.
    virtual void Start(SYSTEMTIME* pLocalTime) = 0;
    virtual LONGLONG ElapsedMilliseconds() = 0;
};
