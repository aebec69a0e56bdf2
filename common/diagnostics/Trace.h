#pragma once
// The module's diagnostic trace. Silent unless the flag word enables it.

#include <windows.h>

// Flag word bits.
enum : DWORD
{
    TRACE_FILE = 0x01,
    TRACE_TIME = 0x02,
    TRACE_THREAD = 0x04,
    TRACE_ENABLE = 0x08,
    TRACE_HANDLES = 0x20,
    TRACE_DEBUGGER = 0x40,
    TRACE_VERBOSE = 0x80,  // with TRACE_ENABLE: every entry point, its arguments and result
};

// Module-wide; starts at 0x10. The shipped DLL reads another value from the
// registry when it loads (TraceRegistry.h).
extern volatile DWORD g_dwTraceFlags;

// printf-style, narrow text.
void Trace(const char* format, ...);

// Whether verbose lines are wanted: one load and one test when they are not.
inline bool TraceVerboseOn()
{
    return (g_dwTraceFlags & (TRACE_ENABLE | TRACE_VERBOSE)) == (TRACE_ENABLE | TRACE_VERBOSE);
}

// The symbolic name of a window message, for trace texts.
const char* GetMessageName(UINT message);
