#pragma once
// The steps of one trace line: formatting, the line prefix and delivery.

#include "diagnostics/CTraceTimeStamp.h"
#include "diagnostics/TraceText.h"

#include <cstdarg>
#include <cstddef>

enum : size_t
{
    TRACE_TEXT_BYTES = 2048,    // the formatted message, and the line
    TRACE_PREFIX_BYTES = 50,    // line breaks, stamp, handle count, thread id
};


// The line to deliver: the text itself when it does not begin with a line
// feed, otherwise pszOut holding the prefix and the text after its initial line
// feeds. Reads the flag word for the prefix parts; stamps come from the
// module's time-stamp state, or from the one handed in.
const char* FormatTraceLine(char* pszOut, size_t size, const char* pszText);
const char* FormatTraceLine(char* pszOut, size_t size, const char* pszText, CTraceTimeStamp& timeStamp);

// Builds the line and sends it to the debugger and/or the trace file.
void TraceOutput(const char* pszText);
