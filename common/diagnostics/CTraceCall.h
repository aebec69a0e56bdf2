#pragma once
// One call of an interface operation at the verbose level: its arguments on
// the way in, its result on the way out. With verbose tracing off the call
// costs one read and test of the flag word; a call that began silent ends so.

#include "diagnostics/Trace.h"

class CTraceCall
{
public:
    // pszArguments: a printf-style format for the arguments that follow.
    template <typename... Args>
    CTraceCall(const char* pszName, const char* pszArguments, Args... args)
        : m_pszName(pszName), m_bVerbose(TraceVerboseOn())
    {
        if (m_bVerbose) Trace(pszArguments, pszName, args...);
    }

    HRESULT Result(HRESULT hr) const
    {
        if (m_bVerbose) TraceResult(hr);
        return hr;
    }

private:
    void TraceResult(HRESULT hr) const;

    const char* m_pszName;
    const bool m_bVerbose;
};
