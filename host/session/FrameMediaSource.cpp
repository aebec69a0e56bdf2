/*
 * Presents a single CFrameMediaStream to the Media Session as a media source. Start, Stop and
 * Pause check that the source is open, pass the call to the stream and then queue the matching
 * source event, while the stream queues its own events and samples. The source's lock may be held
 * while the stream's is taken, never the other way round, so the stream reports its end after
 * leaving its own lock. Source and stream refer to each other until Shutdown cuts both links, so
 * Shutdown has to be called before the last reference is dropped.
 */
#include "FrameMediaSource.h"

#include <mfapi.h>
#include <mferror.h>

#include <new>

HRESULT CFrameMediaSource::Create(IMFMediaType* pType, ISampleProvider* pProvider, UINT32 frameCount,
                                  LONGLONG frameDuration, CFrameMediaSource** ppSource)
{
    if (!ppSource) return E_POINTER;
    // kUntilProviderEnds passes this check as an ordinary large count; 0 is refused.
    if (!pType || !pProvider || frameCount == 0 || frameDuration <= 0) return E_INVALIDARG;
    ComPtr<CFrameMediaSource> pSource;
    pSource.Attach(new (std::nothrow) CFrameMediaSource());
    if (!pSource) return E_OUTOFMEMORY;
    HRESULT hr = pSource->Initialize(pType, pProvider, frameCount, frameDuration);
    if (FAILED(hr))
    {
        // Ends the event queue of a half-built source. Initialize attaches the stream as its last
        // step, so m_pStream is still null here and Shutdown skips it.
        pSource->Shutdown();
        return hr;
    }
    *ppSource = pSource.Detach();
    return S_OK;
}

// Builds the queue, the descriptors and last the stream. A source that Create hands out therefore
// has a stream until Shutdown, which the methods below rely on after CheckOpen.
HRESULT CFrameMediaSource::Initialize(IMFMediaType* pType, ISampleProvider* pProvider, UINT32 frameCount,
                                      LONGLONG frameDuration)
{
    HRESULT hr = CreateQueue();
    if (FAILED(hr)) return hr;

    ComPtr<IMFStreamDescriptor> pStreamDescriptor;
    if (FAILED(hr = MFCreateStreamDescriptor(0, 1, &pType, pStreamDescriptor.put()))) return hr;
    ComPtr<IMFMediaTypeHandler> pHandler;
    if (FAILED(hr = pStreamDescriptor->GetMediaTypeHandler(pHandler.put()))) return hr;
    if (FAILED(hr = pHandler->SetCurrentMediaType(pType))) return hr;

    IMFStreamDescriptor* descriptors[] = { pStreamDescriptor.Get() };
    if (FAILED(hr = MFCreatePresentationDescriptor(1, descriptors, m_pDescriptor.put()))) return hr;
    // Selected from the outset, because Start refuses a presentation whose stream is not selected.
    if (FAILED(hr = m_pDescriptor->SelectStream(0))) return hr;
    // Widened before multiplying, as the product soon exceeds 32 bits: 9,000 frames of 333,333
    // units make 2,999,997,000, and twice as many no longer fit. For kUntilProviderEnds the
    // product means nothing and is not stored.
    const UINT64 duration = static_cast<UINT64>(frameCount) * static_cast<UINT64>(frameDuration);
    if (frameCount != kUntilProviderEnds && FAILED(hr = m_pDescriptor->SetUINT64(MF_PD_DURATION, duration))) return hr;

    CFrameMediaStream* pStream = nullptr;
    if (FAILED(hr = CFrameMediaStream::Create(this, pStreamDescriptor.Get(), pProvider, frameCount, frameDuration,
                                              &pStream)))
        return hr;
    m_pStream.Attach(pStream);
    return S_OK;
}

STDMETHODIMP CFrameMediaSource::GetCharacteristics(DWORD* pdwCharacteristics)
{
    if (!pdwCharacteristics) return E_POINTER;
    CAutoLock lock(m_cs);
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    *pdwCharacteristics = MFMEDIASOURCE_CAN_PAUSE | MFMEDIASOURCE_CAN_SEEK;
    return S_OK;
}

STDMETHODIMP CFrameMediaSource::CreatePresentationDescriptor(IMFPresentationDescriptor** ppPresentationDescriptor)
{
    if (!ppPresentationDescriptor) return E_POINTER;
    CAutoLock lock(m_cs);
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    // The caller gets a copy, so selecting or deselecting streams on it leaves the source's own
    // descriptor as it was.
    return m_pDescriptor->Clone(ppPresentationDescriptor);
}

// VT_EMPTY goes on from the stream's next frame, which is 0 after a Stop; VT_I8 seeks. With frames
// of 333,333 units, position 1,000,000 leads to frame 3, as the division rounds down.
STDMETHODIMP CFrameMediaSource::Start(IMFPresentationDescriptor* pPresentationDescriptor, const GUID* pguidTimeFormat,
                                      const PROPVARIANT* pvarStartPosition)
{
    if (!pPresentationDescriptor || !pvarStartPosition) return E_INVALIDARG;
    // A null format or GUID_NULL means times in units of 100 ns, the one format handled here.
    if (pguidTimeFormat && *pguidTimeFormat != GUID_NULL) return MF_E_UNSUPPORTED_TIME_FORMAT;
    if (pvarStartPosition->vt != VT_EMPTY && pvarStartPosition->vt != VT_I8) return MF_E_UNSUPPORTED_TIME_FORMAT;

    CAutoLock lock(m_cs);
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    BOOL bSelected = FALSE;
    ComPtr<IMFStreamDescriptor> pStreamDescriptor;
    if (FAILED(hr = pPresentationDescriptor->GetStreamDescriptorByIndex(0, &bSelected, pStreamDescriptor.put()))) return hr;
    if (!bSelected) return MF_E_INVALIDREQUEST;

    // The first start introduces the stream; later ones update it.
    const MediaEventType streamEvent = m_bStreamAnnounced ? MEUpdatedStream : MENewStream;
    if (FAILED(hr = m_pQueue->QueueEventParamUnk(streamEvent, GUID_NULL, S_OK, static_cast<IMFMediaStream*>(m_pStream.Get()))))
        return hr;
    // Set once the event is queued, so a failed attempt announces the stream as new again. Stop
    // does not clear it: a restart sends MEUpdatedStream.
    m_bStreamAnnounced = true;
    // A position outside the stream comes back as an error from here, and MESourceStarted is not
    // sent.
    if (FAILED(hr = m_pStream->OnStart(*pvarStartPosition))) return hr;
    return m_pQueue->QueueEventParamVar(MESourceStarted, GUID_NULL, S_OK, pvarStartPosition);
}

STDMETHODIMP CFrameMediaSource::Stop()
{
    CAutoLock lock(m_cs);
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    // OnStop rewinds to frame 0 and drops the waiting requests.
    if (FAILED(hr = m_pStream->OnStop())) return hr;
    return m_pQueue->QueueEventParamVar(MESourceStopped, GUID_NULL, S_OK, nullptr);
}

STDMETHODIMP CFrameMediaSource::Pause()
{
    CAutoLock lock(m_cs);
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    // Unlike a stop, a pause keeps the position and the waiting requests, which can be answered
    // after the next start.
    if (FAILED(hr = m_pStream->OnPause())) return hr;
    return m_pQueue->QueueEventParamVar(MESourcePaused, GUID_NULL, S_OK, nullptr);
}

STDMETHODIMP CFrameMediaSource::Shutdown()
{
    CAutoLock lock(m_cs);
    if (m_bShutdown) return MF_E_SHUTDOWN;
    if (m_pStream)
    {
        // Put aside before the stream is let go, because the host prints these values after the
        // session has ended.
        m_unaskedAtShutdown = m_pStream->UnaskedFrames();
        m_unaskedWaitAtShutdown = m_pStream->UnaskedWaitMs();
        m_pStream->OnShutdown();
    }
    m_pStream.Reset();
    ShutdownQueue();
    return S_OK;
}

// Called by the stream after it has queued MEEndOfStream and left its lock. A shutdown may come in
// between, in which case the event is dropped.
void CFrameMediaSource::OnStreamEnded()
{
    CAutoLock lock(m_cs);
    if (FAILED(CheckOpen())) return;
    m_pQueue->QueueEventParamVar(MEEndOfPresentation, GUID_NULL, S_OK, nullptr);
}

bool CFrameMediaSource::DeliverPending()
{
    ComPtr<CFrameMediaStream> pStream;
    {
        CAutoLock lock(m_cs);
        if (FAILED(CheckOpen())) return false;
        // The copied reference keeps the stream alive if a Shutdown on another thread resets
        // m_pStream before the call below.
        pStream = m_pStream;
    }
    // Outside the source's lock: the stream may call OnStreamEnded.
    return pStream->DeliverPending();
}

// Sends a frame nobody asked for once the session has been quiet for minQuietMs and for twice its
// longest gap between requests. With a minimum of 500 ms and a longest gap of 400 ms, it waits for
// 800 ms.
bool CFrameMediaSource::NudgeIfStalled(DWORD minQuietMs)
{
    ComPtr<CFrameMediaStream> pStream;
    {
        CAutoLock lock(m_cs);
        if (FAILED(CheckOpen())) return false;
        pStream = m_pStream;
    }
    // Outside the source's lock: the stream may call OnStreamEnded.
    return pStream->NudgeIfStalled(minQuietMs);
}

void CFrameMediaSource::NoteBusy()
{
    ComPtr<CFrameMediaStream> pStream;
    {
        CAutoLock lock(m_cs);
        if (FAILED(CheckOpen())) return;
        pStream = m_pStream;
    }
    // Restarts the stream's quiet clock, which puts off the next nudge.
    pStream->NoteBusy();
}

UINT32 CFrameMediaSource::FramesSent()
{
    ComPtr<CFrameMediaStream> pStream;
    {
        CAutoLock lock(m_cs);
        pStream = m_pStream;
    }
    return pStream ? pStream->FramesSent() : 0;
}

UINT32 CFrameMediaSource::UnaskedFrames()
{
    ComPtr<CFrameMediaStream> pStream;
    {
        CAutoLock lock(m_cs);
        pStream = m_pStream;
    }
    // A null stream seen under the lock means Shutdown has already stored the count, since it does
    // both within one hold of that lock.
    return pStream ? pStream->UnaskedFrames() : m_unaskedAtShutdown;
}

DWORD CFrameMediaSource::UnaskedWaitMs()
{
    ComPtr<CFrameMediaStream> pStream;
    {
        CAutoLock lock(m_cs);
        pStream = m_pStream;
    }
    return pStream ? pStream->UnaskedWaitMs() : m_unaskedWaitAtShutdown;
}
