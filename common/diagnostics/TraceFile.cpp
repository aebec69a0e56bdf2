/*
 * Keeps the trace file's path in a fixed array; a name may have 259 characters, as the terminator
 * needs the last place.
 */
#include "diagnostics/TraceFile.h"

WCHAR g_wszTraceFile[TRACE_FILE_NAME_CHARS] = L"c:\\MorvaneTrace.txt";

HRESULT SetTraceFileForTesting(const WCHAR* pwszName)
{
    if (!pwszName) return E_POINTER;
    size_t cch = lstrlenW(pwszName);
    if (cch >= TRACE_FILE_NAME_CHARS) return E_INVALIDARG;
    CopyMemory(g_wszTraceFile, pwszName, (cch + 1) * sizeof(WCHAR));
    return S_OK;
}
