#include "SessionFrames.h"

#include "FrameSample.h"

HRESULT CSessionFrames::MakeSample(UINT32 index, IMFSample** ppSample)
{
    // The session asks one frame at a time, so one picture is enough.
    std::string why;
    HRESULT hr = m_source.Read(index, &m_image, &why);
    if (SUCCEEDED(hr) && FAILED(hr = MakeFrameSample(m_image, ppSample))) why = "making an input sample failed";
    if (FAILED(hr))
    {
        if (m_failure.empty()) m_failure = why;
        return hr;
    }
    ++m_provided;
    m_progress.Update(m_provided);
    return S_OK;
}
