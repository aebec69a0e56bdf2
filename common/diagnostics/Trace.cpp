#include "diagnostics/Trace.h"

#include "diagnostics/TraceLine.h"

void Trace(const char* format, ...)
{
    // With the enable bit clear this is the whole cost: no formatting.
    if (!(g_dwTraceFlags & TRACE_ENABLE) || !format) return;
    char szText[TRACE_TEXT_BYTES];
    va_list args;
    va_start(args, format);
    FormatTextV(szText, sizeof(szText), format, args);
    va_end(args);
    TraceOutput(szText);
}
