#include "FrameMediaStream.h"

#include <mfapi.h>
#include <mferror.h>

#include <new>

// A frameCount of 0 is accepted here, unlike in the source's Create: the first request would then
// end the stream.
HRESULT CFrameMediaStream::Create(IFrameStreamOwner* pSource, IMFStreamDescriptor* pDescriptor,
                                  ISampleProvider* pProvider, UINT32 frameCount, LONGLONG frameDuration,
                                  CFrameMediaStream** ppStream)
{
    if (!pSource || !pDescriptor || !pProvider || !ppStream || frameDuration <= 0) return E_INVALIDARG;
    ComPtr<CFrameMediaStream> pStream;
    pStream.Attach(new (std::nothrow) CFrameMediaStream(pSource, pDescriptor, pProvider, frameCount, frameDuration));
    if (!pStream) return E_OUTOFMEMORY;
    HRESULT hr = pStream->CreateQueue();
    if (FAILED(hr)) return hr;
    *ppStream = pStream.Detach();
    return S_OK;
}

CFrameMediaStream::CFrameMediaStream(IFrameStreamOwner* pSource, IMFStreamDescriptor* pDescriptor,
                                     ISampleProvider* pProvider, UINT32 frameCount, LONGLONG frameDuration)
    : m_pSource(pSource), m_pDescriptor(pDescriptor), m_pProvider(pProvider), m_frameCount(frameCount),
      m_frameDuration(frameDuration)
{
}

STDMETHODIMP CFrameMediaStream::GetMediaSource(IMFMediaSource** ppMediaSource)
{
    if (!ppMediaSource) return E_POINTER;
    CAutoLock lock(m_cs);
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    *ppMediaSource = m_pSource.Get();
    // The caller receives its own reference, since the raw pointer is copied without one.
    if (*ppMediaSource) (*ppMediaSource)->AddRef();
    return S_OK;
}

STDMETHODIMP CFrameMediaStream::GetStreamDescriptor(IMFStreamDescriptor** ppStreamDescriptor)
{
    if (!ppStreamDescriptor) return E_POINTER;
    CAutoLock lock(m_cs);
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    m_pDescriptor.CopyTo(ppStreamDescriptor);
    return S_OK;
}

STDMETHODIMP CFrameMediaStream::RequestSample(IUnknown* pToken)
{
    bool bEnded = false;
    // Held past the lock: a shutdown may cut the stream's link meanwhile.
    ComPtr<IFrameStreamOwner> pSourceToTell;
    {
        CAutoLock lock(m_cs);
        HRESULT hr = CheckOpen();
        if (FAILED(hr)) return hr;
        if (!m_bStarted) return MF_E_MEDIA_SOURCE_WRONGSTATE;
        if (m_bEnded) return MF_E_END_OF_STREAM;
        NoteRequest();
        m_pending.push_back(ComPtr<IUnknown>(pToken));
        if (FAILED(hr = DeliverQueued(&bEnded))) return hr;
        // Making a large frame takes a while: the quiet counts from the answer.
        m_quietSince = GetTickCount();
        if (bEnded) pSourceToTell = m_pSource;
    }
    // Outside the stream's lock: the source takes its own.
    if (pSourceToTell) pSourceToTell->OnStreamEnded();
    return S_OK;
}

void CFrameMediaStream::NoteRequest()
{
    const DWORD now = GetTickCount();
    if (m_bAnyRequest && now - m_quietSince > m_longestGapMs) m_longestGapMs = now - m_quietSince;
    m_bAnyRequest = true;
    m_quietSince = now;
}

HRESULT CFrameMediaStream::DeliverQueued(bool* pbEnded)
{
    while (!m_pending.empty() && !m_bEnded)
    {
        const HRESULT hr = DeliverNext(m_pending.front().Get(), pbEnded);
        // The provider is behind: the requests wait for DeliverPending.
        if (hr == E_PENDING) return S_OK;
        if (FAILED(hr)) return hr;
        m_pending.pop_front();
    }
    return S_OK;
}

HRESULT CFrameMediaStream::DeliverNext(IUnknown* pToken, bool* pbEnded)
{
    HRESULT hr = S_OK;
    ComPtr<IMFSample> pSample;
    // A provider that knows no count ends the stream by itself.
    if (m_nextFrame < m_frameCount && (hr = m_pProvider->MakeSample(m_nextFrame, pSample.put())) != MF_E_END_OF_STREAM)
    {
        if (hr == E_PENDING) return hr;
        // A frame that cannot be made ends the stream with the failure, so
        // that the session stops at once instead of waiting for the frame.
        if (FAILED(hr))
        {
            m_bEnded = true;
            return m_pQueue->QueueEventParamVar(MEError, GUID_NULL, hr, nullptr);
        }
        pSample->SetSampleTime(static_cast<LONGLONG>(m_nextFrame) * m_frameDuration);
        pSample->SetSampleDuration(m_frameDuration);
        // The session matches samples to its requests by the token.
        if (pToken) pSample->SetUnknown(MFSampleExtension_Token, pToken);
        if (FAILED(hr = m_pQueue->QueueEventParamUnk(MEMediaSample, GUID_NULL, S_OK, pSample.Get()))) return hr;
        ++m_nextFrame;
        return S_OK;
    }
    // The request after the last frame ends the stream, so that the last
    // frame is on its way through the pipeline before the end is.
    m_bEnded = true;
    if (FAILED(hr = m_pQueue->QueueEventParamVar(MEEndOfStream, GUID_NULL, S_OK, nullptr))) return hr;
    *pbEnded = true;
    return S_OK;
}

bool CFrameMediaStream::DeliverPending()
{
    bool bEnded = false;
    ComPtr<IFrameStreamOwner> pSourceToTell;
    {
        CAutoLock lock(m_cs);
        if (m_bShutdown || !m_bStarted || m_bEnded || m_pending.empty()) return false;
        const size_t before = m_pending.size();
        if (FAILED(DeliverQueued(&bEnded))) return false;
        if (m_pending.size() == before && !m_bEnded) return false;
        // The session's quiet counts from the answer, not from the request.
        m_quietSince = GetTickCount();
        if (bEnded) pSourceToTell = m_pSource;
    }
    if (pSourceToTell) pSourceToTell->OnStreamEnded();
    return true;
}

bool CFrameMediaStream::NudgeIfStalled(DWORD minQuietMs)
{
    bool bEnded = false;
    ComPtr<IFrameStreamOwner> pSourceToTell;
    {
        CAutoLock lock(m_cs);
        // Requests still waiting for the provider are no stall of the session's.
        if (m_bShutdown || !m_bStarted || m_bEnded || !m_bAnyRequest || !m_pending.empty()) return false;
        // Quiet for much longer than the pipeline ever took between two requests.
        const DWORD quietMs = GetTickCount() - m_quietSince;
        if (quietMs < minQuietMs || quietMs < 2 * m_longestGapMs) return false;
        ++m_unasked;
        m_unaskedWaitMs += quietMs;
        m_pending.push_back(ComPtr<IUnknown>());
        if (FAILED(DeliverQueued(&bEnded))) return false;
        m_quietSince = GetTickCount();
        if (bEnded) pSourceToTell = m_pSource;
    }
    if (pSourceToTell) pSourceToTell->OnStreamEnded();
    return true;
}

void CFrameMediaStream::NoteBusy()
{
    CAutoLock lock(m_cs);
    m_quietSince = GetTickCount();
}

UINT32 CFrameMediaStream::FramesSent()
{
    CAutoLock lock(m_cs);
    return m_nextFrame;
}

UINT32 CFrameMediaStream::UnaskedFrames()
{
    CAutoLock lock(m_cs);
    return m_unasked;
}

DWORD CFrameMediaStream::UnaskedWaitMs()
{
    CAutoLock lock(m_cs);
    return m_unaskedWaitMs;
}

HRESULT CFrameMediaStream::OnStart(const PROPVARIANT& startPosition)
{
    CAutoLock lock(m_cs);
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    LONGLONG startTime = static_cast<LONGLONG>(m_nextFrame) * m_frameDuration;
    if (startPosition.vt == VT_I8)
    {
        // A seek: the frame whose time span holds the position comes next.
        LONGLONG frame = startPosition.hVal.QuadPart / m_frameDuration;
        if (frame < 0 || frame > static_cast<LONGLONG>(m_frameCount)) return MF_E_OUT_OF_RANGE;
        m_nextFrame = static_cast<UINT32>(frame);
        m_bEnded = m_nextFrame >= m_frameCount;
        startTime = startPosition.hVal.QuadPart;
    }
    m_bStarted = true;
    m_quietSince = GetTickCount();
    PROPVARIANT time;
    PropVariantInit(&time);
    time.vt = VT_I8;
    time.hVal.QuadPart = startTime;
    return m_pQueue->QueueEventParamVar(MEStreamStarted, GUID_NULL, S_OK, &time);
}

HRESULT CFrameMediaStream::OnStop()
{
    CAutoLock lock(m_cs);
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    m_bStarted = false;
    m_nextFrame = 0;
    m_bEnded = false;
    m_pending.clear();
    return m_pQueue->QueueEventParamVar(MEStreamStopped, GUID_NULL, S_OK, nullptr);
}

// Keeps the position and the end flag, so that a start without a position resumes where the pause
// came.
HRESULT CFrameMediaStream::OnPause()
{
    CAutoLock lock(m_cs);
    HRESULT hr = CheckOpen();
    if (FAILED(hr)) return hr;
    m_bStarted = false;
    return m_pQueue->QueueEventParamVar(MEStreamPaused, GUID_NULL, S_OK, nullptr);
}

void CFrameMediaStream::OnShutdown()
{
    CAutoLock lock(m_cs);
    if (m_bShutdown) return;
    ShutdownQueue();
    m_pending.clear();
    m_pSource.Reset();
}
