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
};

// Module-wide; starts at 0x10 and nothing in the product writes it.
extern volatile DWORD g_dwTraceFlags;

// printf-style, narrow text.
void Trace(const char* format, ...);

// The symbolic name of a window message, for trace texts.
const char* GetMessageName(UINT message);
