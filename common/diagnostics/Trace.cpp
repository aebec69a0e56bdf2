#include "diagnostics/Trace.h"

#include <cstdarg>
#include <cstdio>

volatile DWORD g_dwTraceFlags = 0x10;

void Trace(const char* format, ...)
{
    if (!(g_dwTraceFlags & TRACE_ENABLE) || !format) return;
    char text[2048];
    va_list args;
    va_start(args, format);
    _vsnprintf(text, sizeof(text) - 1, format, args);
    va_end(args);
    text[sizeof(text) - 1] = 0;
    if (g_dwTraceFlags & TRACE_DEBUGGER) OutputDebugStringA(text);
}

const char* GetMessageName(UINT message)
{
    static char s_name[290];
    _snprintf(s_name, sizeof(s_name) - 1, "0x%08X", message);
    s_name[sizeof(s_name) - 1] = 0;
    return s_name;
}
