/*
 * Takes the frames of the sample grabber sink and hands them to a single handler, one at a time
 * under a lock. Both sample entry points end in Deliver, which keeps the handler's first failure,
 * counts the frame and answers the sink with S_OK. Disconnect takes the same lock to cut the
 * handler off.
 */
#include "SampleGrabberCallback.h"

#include <mfapi.h>

#include <new>

HRESULT CSampleGrabberCallback::Create(IGrabbedSampleHandler* pHandler, CSampleGrabberCallback** ppCallback)
{
    if (!ppCallback) return E_POINTER;
    if (!pHandler) return E_INVALIDARG;
    *ppCallback = new (std::nothrow) CSampleGrabberCallback(pHandler);
    return *ppCallback ? S_OK : E_OUTOFMEMORY;
}

void CSampleGrabberCallback::Disconnect()
{
    // Deliver holds this lock for the whole of the handler's call, so getting it means that no
    // frame is being handled.
    CAutoLock lock(m_csHandler);
    m_pHandler = nullptr;
}

// The clock's changes need no action, as each frame brings its own time.
STDMETHODIMP CSampleGrabberCallback::OnClockStart(MFTIME, LONGLONG) { return S_OK; }
STDMETHODIMP CSampleGrabberCallback::OnClockStop(MFTIME) { return S_OK; }
STDMETHODIMP CSampleGrabberCallback::OnClockPause(MFTIME) { return S_OK; }
STDMETHODIMP CSampleGrabberCallback::OnClockRestart(MFTIME) { return S_OK; }
STDMETHODIMP CSampleGrabberCallback::OnClockSetRate(MFTIME, float) { return S_OK; }
STDMETHODIMP CSampleGrabberCallback::OnSetPresentationClock(IMFPresentationClock*) { return S_OK; }
STDMETHODIMP CSampleGrabberCallback::OnShutdown() { return S_OK; }

STDMETHODIMP CSampleGrabberCallback::OnProcessSample(REFGUID, DWORD, LONGLONG llSampleTime, LONGLONG llSampleDuration,
                                                     const BYTE* pSampleBuffer, DWORD dwSampleSize)
{
    return Deliver(llSampleTime, llSampleDuration, false, pSampleBuffer, dwSampleSize);
}

STDMETHODIMP CSampleGrabberCallback::OnProcessSampleEx(REFGUID, DWORD, LONGLONG llSampleTime,
                                                       LONGLONG llSampleDuration, const BYTE* pSampleBuffer,
                                                       DWORD dwSampleSize, IMFAttributes* pAttributes)
{
    // Stays FALSE when there are no attributes or the flag is not set on the sample, so such a
    // frame counts as continuous.
    UINT32 bDiscontinuity = FALSE;
    if (pAttributes) pAttributes->GetUINT32(MFSampleExtension_Discontinuity, &bDiscontinuity);
    return Deliver(llSampleTime, llSampleDuration, bDiscontinuity != FALSE, pSampleBuffer, dwSampleSize);
}

HRESULT CSampleGrabberCallback::Deliver(LONGLONG time, LONGLONG duration, bool bDiscontinuity, const BYTE* pData,
                                        DWORD cbData)
{
    {
        CAutoLock lock(m_csHandler);
        // After Disconnect a frame is accepted and dropped, and not counted as delivered.
        if (!m_pHandler) return S_OK;
        const HRESULT hr = pData ? m_pHandler->OnGrabbedSample(time, duration, bDiscontinuity, pData, cbData) : E_POINTER;
        // Later failures do not replace the first: E_POINTER followed by E_FAIL leaves E_POINTER.
        if (FAILED(hr) && SUCCEEDED(m_hrFirstFailure)) m_hrFirstFailure = hr;
    }
    // Counted once the handler is done: until then the session is busy at the sink.
    InterlockedIncrement(&m_delivered);
    // The sink gets S_OK even when the handler failed; the failure is to be read from FirstFailure
    // after the run.
    return S_OK;
}
