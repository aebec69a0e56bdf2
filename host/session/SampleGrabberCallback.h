#pragma once
// The callback of the platform's sample grabber sink: hands every frame that
// reaches the end of the pipeline to an IGrabbedSampleHandler, with the
// discontinuity flag when the sink passes the sample's attributes.

#include "IGrabbedSampleHandler.h"
#include "SampleGrabberCallback2.h"

#include "com/ComUnknown.h"
#include "util/CriticalSection.h"

class CSampleGrabberCallback : public ComUnknown<IMFSampleGrabberSinkCallback2, IMFSampleGrabberSinkCallback2,
                                                 IMFSampleGrabberSinkCallback, IMFClockStateSink>
{
public:
    // The handler must stay until Disconnect. One reference for the caller.
    static HRESULT Create(IGrabbedSampleHandler* pHandler, CSampleGrabberCallback** ppCallback);

    // Hands no frame to the handler any more, once a call in progress has
    // returned. The platform keeps this callback after the session and its
    // sink are shut down, and lets go of it on its own threads: the handler's
    // owner disconnects before the handler goes.
    void Disconnect();

    // The first failure of the handler; the sink does not report it.
    HRESULT FirstFailure() const { return m_hrFirstFailure; }
    // Frames the sink is done with so far (the handler returned), from any
    // thread: a session's progress.
    UINT32 Delivered() const { return static_cast<UINT32>(m_delivered); }

    // IMFClockStateSink
    STDMETHODIMP OnClockStart(MFTIME hnsSystemTime, LONGLONG llClockStartOffset) override;
    STDMETHODIMP OnClockStop(MFTIME hnsSystemTime) override;
    STDMETHODIMP OnClockPause(MFTIME hnsSystemTime) override;
    STDMETHODIMP OnClockRestart(MFTIME hnsSystemTime) override;
    STDMETHODIMP OnClockSetRate(MFTIME hnsSystemTime, float flRate) override;

    // IMFSampleGrabberSinkCallback
    STDMETHODIMP OnSetPresentationClock(IMFPresentationClock* pPresentationClock) override;
    STDMETHODIMP OnProcessSample(REFGUID guidMajorMediaType, DWORD dwSampleFlags, LONGLONG llSampleTime,
                                 LONGLONG llSampleDuration, const BYTE* pSampleBuffer, DWORD dwSampleSize) override;
    STDMETHODIMP OnShutdown() override;

    // IMFSampleGrabberSinkCallback2
    STDMETHODIMP OnProcessSampleEx(REFGUID guidMajorMediaType, DWORD dwSampleFlags, LONGLONG llSampleTime,
                                   LONGLONG llSampleDuration, const BYTE* pSampleBuffer, DWORD dwSampleSize,
                                   IMFAttributes* pAttributes) override;

private:
    explicit CSampleGrabberCallback(IGrabbedSampleHandler* pHandler) : m_pHandler(pHandler) {}
    ~CSampleGrabberCallback() override = default;

    HRESULT Deliver(LONGLONG time, LONGLONG duration, bool bDiscontinuity, const BYTE* pData, DWORD cbData);

    CCritSec m_csHandler;
    IGrabbedSampleHandler* m_pHandler;
    HRESULT m_hrFirstFailure = S_OK;
    volatile LONG m_delivered = 0;
};
