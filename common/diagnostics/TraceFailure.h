#pragma once
// Failures that leave a function leave a trace line naming their place, so a
// trace file tells where an operation gave up and with what result.

#include "diagnostics/Trace.h"

// Traces "file(line): expression failed, hr = 0x..." when tracing is on, and
// returns hr unchanged.
HRESULT TraceFailure(HRESULT hr, const char* pszFile, int nLine, const char* pszExpression);

// Returns the failure of expr from the calling function.
#define RETURN_IF_FAILED(expr)                                                          \
    do                                                                                  \
    {                                                                                   \
        const HRESULT hrFailure_ = (expr);                                              \
        if (FAILED(hrFailure_)) return TraceFailure(hrFailure_, __FILE__, __LINE__, #expr); \
    } while (0)

// A result ignored on purpose: a failure leaves the same trace line, and the
// caller goes on (the result is handed back for one that still looks at it).
#define LOG_IF_FAILED(expr) LogIfFailed((expr), __FILE__, __LINE__, #expr)

inline HRESULT LogIfFailed(HRESULT hr, const char* pszFile, int nLine, const char* pszExpression)
{
    return FAILED(hr) ? TraceFailure(hr, pszFile, nLine, pszExpression) : hr;
}

// Returns hr from the calling function when cond holds.
#define RETURN_HR_IF(hr, cond)                                                       \
    do                                                                               \
    {                                                                                \
        if (cond) return TraceFailure((hr), __FILE__, __LINE__, #cond);              \
    } while (0)
