#pragma once
// The trace facility's flag word: what is traced, and how.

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

// Whether verbose lines are wanted: one load and one test when they are not.
inline bool TraceVerboseOn()
{
    return (g_dwTraceFlags & (TRACE_ENABLE | TRACE_VERBOSE)) == (TRACE_ENABLE | TRACE_VERBOSE);
}
