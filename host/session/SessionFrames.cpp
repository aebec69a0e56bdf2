#include "SessionFrames.h"

#include "FrameSample.h"

#include <new>

HRESULT CSessionFrames::MakeSample(UINT32 index, IMFSample** ppSample)
{
    // The session asks one frame at a time, so one picture is enough.
    std::string why;
    HRESULT hr = E_OUTOFMEMORY;
    // On a thread of the session's: nothing may be thrown from here.
    try
    {
        hr = m_source.Read(index, &m_image, &why);
        if (SUCCEEDED(hr) && FAILED(hr = MakeFrameSample(m_image, ppSample))) why = "making an input sample failed";
    }
    catch (const std::bad_alloc&)
    {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr))
    {
        ++m_notMade;
        if (m_failure.empty()) m_failure = why, m_hrFailure = hr;
        return hr;
    }
    ++m_provided;
    m_progress.Update(m_provided);
    return S_OK;
}
