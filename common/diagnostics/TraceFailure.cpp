#include "diagnostics/TraceFailure.h"

#include <cstring>

namespace
{
// The build path says nothing in the field; the file name is enough.
const char* BaseName(const char* pszPath)
{
    const char* pszName = pszPath;
    for (const char* p = pszPath; *p; ++p)
        if (*p == '/' || *p == '\\') pszName = p + 1;
    return pszName;
}
}

HRESULT TraceFailure(HRESULT hr, const char* pszFile, int nLine, const char* pszExpression)
{
    if (g_dwTraceFlags & TRACE_ENABLE)
        Trace("\n%s(%d): %s failed, hr = 0x%08lX\n", BaseName(pszFile), nLine, pszExpression,
              static_cast<unsigned long>(hr));
    return hr;
}
