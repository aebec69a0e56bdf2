#include "diagnostics/TraceText.h"

#include <cstdio>

int FormatTextV(char* pszBuffer, size_t size, const char* pszFormat, va_list args)
{
    if (!pszBuffer || size == 0) return -1;
    if (!pszFormat)
    {
        pszBuffer[0] = 0;
        return -1;
    }
    int cch = std::vsnprintf(pszBuffer, size, pszFormat, args);
    // Either run-time's answer to a cut text: a negative count or the full length.
    if (cch < 0 || static_cast<size_t>(cch) >= size)
    {
        pszBuffer[size - 1] = 0;
        return -1;
    }
    return cch;
}

int FormatText(char* pszBuffer, size_t size, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int cch = FormatTextV(pszBuffer, size, pszFormat, args);
    va_end(args);
    return cch;
}
