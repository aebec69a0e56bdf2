#pragma once
// Bounded printf-style formatting for the trace facility and the names it
// builds; no other part of the facility is needed for it.

#include <cstdarg>
#include <cstddef>

// printf-style into size bytes, always terminated. The number of characters
// written, or -1 when the text was cut to fit (or nothing could be written).
int FormatText(char* pszBuffer, size_t size, const char* pszFormat, ...);
int FormatTextV(char* pszBuffer, size_t size, const char* pszFormat, va_list args);
