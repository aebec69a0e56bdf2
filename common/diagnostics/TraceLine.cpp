#include "diagnostics/TraceLine.h"

#include "diagnostics/CTraceLogLink.h"
#include "diagnostics/TraceFlags.h"

#include <cstdio>
#include <cstring>

namespace
{
// Set up at module load: the stopwatch starts then.
CTraceTimeStamp g_TraceTimeStamp;

const LONG MILLISECONDS_PER_DAY = 86400000;
const LONG STAMP_GAP_MILLISECONDS = 100;

// Appends one piece behind what the prefix holds. A piece that does not fit
// whole is left out, so a long run of line feeds never yields half a stamp.
void AppendToPrefix(char (&szPrefix)[TRACE_PREFIX_BYTES], size_t& cchPrefix, const char* pszFormat, ...)
{
    char szPiece[TRACE_PREFIX_BYTES];
    va_list args;
    va_start(args, pszFormat);
    int cch = FormatTextV(szPiece, sizeof(szPiece), pszFormat, args);
    va_end(args);
    if (cch < 0 || cchPrefix + static_cast<size_t>(cch) >= sizeof(szPrefix)) return;
    std::memcpy(szPrefix + cchPrefix, szPiece, static_cast<size_t>(cch) + 1);
    cchPrefix += static_cast<size_t>(cch);
}

void AppendStamp(char (&szPrefix)[TRACE_PREFIX_BYTES], size_t& cchPrefix, CTraceTimeStamp& timeStamp)
{
    LONG lPrevious = -1;
    LONG lStamp = timeStamp.Take(&lPrevious);
    // A pause of more than 100 ms shows as an empty line; a stamp after
    // midnight is smaller than the last one and shows none.
    if (lPrevious != -1 && lStamp - lPrevious > STAMP_GAP_MILLISECONDS) AppendToPrefix(szPrefix, cchPrefix, "\n");
    int nMilliseconds = static_cast<int>(lStamp % 1000);
    int nSeconds = static_cast<int>(lStamp % 60000 / 1000);
    int nMinutes = static_cast<int>(lStamp % 3600000 / 60000);
    if (lStamp <= MILLISECONDS_PER_DAY)
    {
        AppendToPrefix(szPrefix, cchPrefix, "%02d:%02d:%02d.%03d: ", static_cast<int>(lStamp / 3600000), nMinutes,
                       nSeconds, nMilliseconds);
        return;
    }
    LONG lDays = lStamp / MILLISECONDS_PER_DAY;
    AppendToPrefix(szPrefix, cchPrefix, "+%dd %02d:%02d:%02d.%03d: ", static_cast<int>(lDays),
                   static_cast<int>((lStamp - lDays * MILLISECONDS_PER_DAY) / 3600000), nMinutes, nSeconds,
                   nMilliseconds);
}
}

const char* FormatTraceLine(char* pszOut, size_t size, const char* pszText)
{
    return FormatTraceLine(pszOut, size, pszText, g_TraceTimeStamp);
}

const char* FormatTraceLine(char* pszOut, size_t size, const char* pszText, CTraceTimeStamp& timeStamp)
{
    if (!pszText || pszText[0] != '\n' || !pszOut || size == 0) return pszText;

    char szPrefix[TRACE_PREFIX_BYTES] = "";
    size_t cchPrefix = 0;
    for (; *pszText == '\n'; ++pszText) AppendToPrefix(szPrefix, cchPrefix, "\r\n");
    if (g_dwTraceFlags & TRACE_TIME) AppendStamp(szPrefix, cchPrefix, timeStamp);
    if (g_dwTraceFlags & TRACE_HANDLES)
    {
        DWORD dwHandles = 0;
        int nHandles = GetProcessHandleCount(GetCurrentProcess(), &dwHandles) ? static_cast<int>(dwHandles) : -1;
        AppendToPrefix(szPrefix, cchPrefix, "%4d ", nHandles);
    }
    if (g_dwTraceFlags & TRACE_THREAD)
        AppendToPrefix(szPrefix, cchPrefix, "%08x: ", static_cast<unsigned>(GetCurrentThreadId()));

    // A line longer than the buffer is cut; FormatText keeps it terminated.
    FormatText(pszOut, size, "%s%s", szPrefix, pszText);
    return pszOut;
}

void TraceOutput(const char* pszText)
{
    if (!pszText) return;
    char szLine[TRACE_TEXT_BYTES];
    const char* pszLine = FormatTraceLine(szLine, sizeof(szLine), pszText);
    if (g_dwTraceFlags & TRACE_DEBUGGER) OutputDebugStringA(pszLine);
    if (g_dwTraceFlags & TRACE_FILE)
    {
        CTraceLog* pLog = TheTraceLogLink().Attach();
        if (pLog) pLog->Append(pszLine);
        return;
    }
    if (g_dwTraceFlags & TRACE_DEBUGGER) Sleep(0);
}
