/*
 * Serves a fixed number of identical blue frames, four bytes per pixel, as a Media Foundation
 * media source with one stream. Create checks the arguments and builds the object. Start then
 * announces the stream, and each RequestSample on the stream goes through DeliverNext, which
 * queues either one sample or the end events. Source and stream have separate event queues, and
 * their results reach the client as events on these. One critical section, m_cs, guards the
 * shutdown and started flags and the frame position. After Shutdown, Start, Stop and RequestSample
 * answer MF_E_SHUTDOWN.
 */
#include "BlueFrameSource.h"

#include <mferror.h>

#include <initializer_list>
#include <new>

HRESULT CBlueFrameSource::Create(IMFMediaType* pType, UINT32 frameCount, LONGLONG frameDuration,
                                 IMFMediaSource** ppSource)
{
    if (!ppSource) return E_POINTER;
    *ppSource = nullptr;
    UINT32 width = 0, height = 0;
    if (!pType || frameCount == 0 || frameDuration <= 0) return E_INVALIDARG;
    HRESULT hr = MFGetAttributeSize(pType, MF_MT_FRAME_SIZE, &width, &height);
    if (FAILED(hr)) return hr;
    // The limit keeps the frame size within 32 bits: 16384 x 16384 x 4 is 1073741824. Without it,
    // 65536 x 16384 x 4 would wrap to 0.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return E_INVALIDARG;
    CBlueFrameSource* pSource = new (std::nothrow) CBlueFrameSource(frameCount, frameDuration, width * height * 4);
    if (!pSource) return E_OUTOFMEMORY;
    // Initialize may stop halfway with some members still null; Shutdown and the destructor both
    // test for that, so the usual teardown works here too.
    if (FAILED(hr = pSource->Initialize(pType)))
    {
        pSource->Shutdown();
        pSource->Release();
        return hr;
    }
    *ppSource = pSource;
    return S_OK;
}

// The stream is a member that refers back to this source, so it has no lifetime of its own.
// Whatever can fail is left to Initialize, which can return an HRESULT.
CBlueFrameSource::CBlueFrameSource(UINT32 frameCount, LONGLONG frameDuration, UINT32 cbFrame)
    : m_frameCount(frameCount), m_frameDuration(frameDuration), m_cbFrame(cbFrame), m_stream(*this)
{
    InitializeCriticalSection(&m_cs);
}

CBlueFrameSource::~CBlueFrameSource()
{
    for (IUnknown* p : std::initializer_list<IUnknown*>{ m_pStreamDescriptor, m_pDescriptor, m_pStreamQueue, m_pQueue })
        if (p) p->Release();
    DeleteCriticalSection(&m_cs);
}

// Each step runs only if those before it succeeded, and whatever was created by then stays in the
// members for the destructor to release.
HRESULT CBlueFrameSource::Initialize(IMFMediaType* pType)
{
    HRESULT hr = MFCreateEventQueue(&m_pQueue);
    if (SUCCEEDED(hr)) hr = MFCreateEventQueue(&m_pStreamQueue);
    if (SUCCEEDED(hr)) hr = MFCreateStreamDescriptor(0, 1, &pType, &m_pStreamDescriptor);
    IMFMediaTypeHandler* pHandler = nullptr;
    if (SUCCEEDED(hr)) hr = m_pStreamDescriptor->GetMediaTypeHandler(&pHandler);
    // The descriptor lists the type as its only choice; making it current lets a client read the
    // format without choosing one first.
    if (SUCCEEDED(hr)) hr = pHandler->SetCurrentMediaType(pType);
    if (pHandler) pHandler->Release();
    if (SUCCEEDED(hr)) hr = MFCreatePresentationDescriptor(1, &m_pStreamDescriptor, &m_pDescriptor);
    // The stream is selected from the outset, so a client that uses the descriptor unchanged gets
    // the frames.
    if (SUCCEEDED(hr)) hr = m_pDescriptor->SelectStream(0);
    return hr;
}

STDMETHODIMP CBlueFrameSource::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = (riid == IID_IUnknown || riid == IID_IMFMediaEventGenerator || riid == IID_IMFMediaSource)
               ? static_cast<IMFMediaSource*>(this)
               : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CBlueFrameSource::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CBlueFrameSource::Release()
{
    // The count is kept in a local because m_cRef must not be read once the object is deleted.
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// The queues are thread-safe and answer MF_E_SHUTDOWN once shut down.
STDMETHODIMP CBlueFrameSource::GetEvent(DWORD dwFlags, IMFMediaEvent** ppEvent)
{
    return m_pQueue->GetEvent(dwFlags, ppEvent);
}
STDMETHODIMP CBlueFrameSource::BeginGetEvent(IMFAsyncCallback* pCallback, IUnknown* punkState)
{
    return m_pQueue->BeginGetEvent(pCallback, punkState);
}
STDMETHODIMP CBlueFrameSource::EndGetEvent(IMFAsyncResult* pResult, IMFMediaEvent** ppEvent)
{
    return m_pQueue->EndGetEvent(pResult, ppEvent);
}
STDMETHODIMP CBlueFrameSource::QueueEvent(MediaEventType met, REFGUID guidExtendedType, HRESULT hrStatus,
                                          const PROPVARIANT* pvValue)
{
    return m_pQueue->QueueEventParamVar(met, guidExtendedType, hrStatus, pvValue);
}

STDMETHODIMP CBlueFrameSource::GetCharacteristics(DWORD* pdwCharacteristics)
{
    if (!pdwCharacteristics) return E_POINTER;
    *pdwCharacteristics = 0;   // plays from the start to the end, no pause or seek
    return S_OK;
}

STDMETHODIMP CBlueFrameSource::CreatePresentationDescriptor(IMFPresentationDescriptor** ppDescriptor)
{
    if (!ppDescriptor) return E_POINTER;
    EnterCriticalSection(&m_cs);
    // The caller gets a clone, so selecting or deselecting the stream on it leaves the source's
    // own descriptor as it was.
    const HRESULT hr = m_bShutdown ? MF_E_SHUTDOWN : m_pDescriptor->Clone(ppDescriptor);
    LeaveCriticalSection(&m_cs);
    return hr;
}

STDMETHODIMP CBlueFrameSource::Start(IMFPresentationDescriptor* pDescriptor, const GUID* pguidTimeFormat,
                                     const PROPVARIANT* pvarStartPosition)
{
    if (!pDescriptor || !pvarStartPosition) return E_INVALIDARG;
    if (pguidTimeFormat && *pguidTimeFormat != GUID_NULL) return MF_E_UNSUPPORTED_TIME_FORMAT;
    // From the beginning, or on from where it stopped: no seeking.
    if (pvarStartPosition->vt != VT_EMPTY) return MF_E_UNSUPPORTED_TIME_FORMAT;
    // The lock is held until the last event is queued, so a Stop or RequestSample on another
    // thread cannot put its events in between.
    EnterCriticalSection(&m_cs);
    HRESULT hr = m_bShutdown ? MF_E_SHUTDOWN : S_OK;
    // The first start introduces the stream; a later one updates it.
    if (SUCCEEDED(hr))
        hr = m_pQueue->QueueEventParamUnk(m_bAnnounced ? MEUpdatedStream : MENewStream, GUID_NULL, S_OK,
                                          static_cast<IMFMediaStream*>(&m_stream));
    PROPVARIANT time;
    PropVariantInit(&time);
    time.vt = VT_I8;
    // The start time is that of the next frame to deliver: with m_nextFrame 3 and a duration of
    // 400000 it is 1200000, in units of 100 ns.
    time.hVal.QuadPart = static_cast<LONGLONG>(m_nextFrame) * m_frameDuration;
    if (SUCCEEDED(hr)) hr = m_pStreamQueue->QueueEventParamVar(MEStreamStarted, GUID_NULL, S_OK, &time);
    if (SUCCEEDED(hr)) hr = m_pQueue->QueueEventParamVar(MESourceStarted, GUID_NULL, S_OK, &time);
    // Set only when all three events were queued; a failure leaves both flags as they were.
    if (SUCCEEDED(hr)) m_bAnnounced = m_bStarted = true;
    LeaveCriticalSection(&m_cs);
    return hr;
}

STDMETHODIMP CBlueFrameSource::Stop()
{
    EnterCriticalSection(&m_cs);
    HRESULT hr = m_bShutdown ? MF_E_SHUTDOWN : S_OK;
    if (SUCCEEDED(hr))
    {
        m_bStarted = false;
        // Rewinds, so the next Start begins again at frame 0 and time 0. m_bAnnounced stays set,
        // so that Start reports an updated stream, not a new one.
        m_nextFrame = 0;
        hr = m_pStreamQueue->QueueEventParamVar(MEStreamStopped, GUID_NULL, S_OK, nullptr);
    }
    if (SUCCEEDED(hr)) hr = m_pQueue->QueueEventParamVar(MESourceStopped, GUID_NULL, S_OK, nullptr);
    LeaveCriticalSection(&m_cs);
    return hr;
}

STDMETHODIMP CBlueFrameSource::Pause()
{
    return MF_E_INVALID_STATE_TRANSITION;   // not offered by GetCharacteristics
}

STDMETHODIMP CBlueFrameSource::Shutdown()
{
    EnterCriticalSection(&m_cs);
    const HRESULT hr = m_bShutdown ? MF_E_SHUTDOWN : S_OK;
    if (SUCCEEDED(hr))
    {
        m_bShutdown = true;
        // The queues are shut down but not released: GetEvent and its relatives use these pointers
        // without the lock, so they must last until the destructor.
        if (m_pStreamQueue) m_pStreamQueue->Shutdown();
        if (m_pQueue) m_pQueue->Shutdown();
    }
    LeaveCriticalSection(&m_cs);
    return hr;
}

// The caller must hold m_cs, as RequestSample does. With m_frameCount 3, requests one to three
// deliver frames 0 to 2, the fourth queues the end events and moves m_nextFrame to 4, and the
// fifth gets MF_E_END_OF_STREAM.
HRESULT CBlueFrameSource::DeliverNext(IUnknown* pToken)
{
    if (m_bShutdown) return MF_E_SHUTDOWN;
    if (!m_bStarted) return MF_E_MEDIA_SOURCE_WRONGSTATE;
    if (m_nextFrame > m_frameCount) return MF_E_END_OF_STREAM;
    // The request after the last frame ends the stream, then the presentation.
    if (m_nextFrame == m_frameCount)
    {
        // Moves past the count before queuing, so the end is announced at most once until Stop
        // rewinds.
        ++m_nextFrame;
        HRESULT hr = m_pStreamQueue->QueueEventParamVar(MEEndOfStream, GUID_NULL, S_OK, nullptr);
        return SUCCEEDED(hr) ? m_pQueue->QueueEventParamVar(MEEndOfPresentation, GUID_NULL, S_OK, nullptr) : hr;
    }
    IMFSample* pSample = nullptr;
    HRESULT hr = MakeFrame(&pSample);
    if (SUCCEEDED(hr)) hr = pSample->SetSampleTime(static_cast<LONGLONG>(m_nextFrame) * m_frameDuration);
    if (SUCCEEDED(hr)) hr = pSample->SetSampleDuration(m_frameDuration);
    // The session matches each sample to its request by the token.
    if (SUCCEEDED(hr) && pToken) hr = pSample->SetUnknown(MFSampleExtension_Token, pToken);
    if (SUCCEEDED(hr)) hr = m_pStreamQueue->QueueEventParamUnk(MEMediaSample, GUID_NULL, S_OK, pSample);
    // Advances only once the sample is queued; after a failure the next request tries the same
    // frame again.
    if (SUCCEEDED(hr)) ++m_nextFrame;
    // The queued event holds its own reference to the sample.
    if (pSample) pSample->Release();
    return hr;
}

// Allocates a new buffer for each frame, so a client may keep or change one without touching the
// next. On failure *ppSample may already be set, so the caller starts it at null and releases it
// either way.
HRESULT CBlueFrameSource::MakeFrame(IMFSample** ppSample) const
{
    IMFMediaBuffer* pBuffer = nullptr;
    BYTE* p = nullptr;
    HRESULT hr = MFCreateMemoryBuffer(m_cbFrame, &pBuffer);
    if (SUCCEEDED(hr)) hr = pBuffer->Lock(&p, nullptr, nullptr);
    if (SUCCEEDED(hr))
    {
        // m_cbFrame is a multiple of 4, so i + 3 stays inside the buffer. All pixels are equal, so
        // the order of the rows makes no difference.
        for (UINT32 i = 0; i < m_cbFrame; i += 4)   // blue, green, red, unused
        {
            p[i] = 0x80;
            p[i + 1] = p[i + 2] = p[i + 3] = 0;
        }
        pBuffer->Unlock();
        // A new memory buffer has a current length of 0 and would count as empty without this.
        hr = pBuffer->SetCurrentLength(m_cbFrame);
    }
    if (SUCCEEDED(hr)) hr = MFCreateSample(ppSample);
    if (SUCCEEDED(hr)) hr = (*ppSample)->AddBuffer(pBuffer);
    if (pBuffer) pBuffer->Release();
    return hr;
}

STDMETHODIMP CBlueFrameSource::CStream::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = (riid == IID_IUnknown || riid == IID_IMFMediaEventGenerator || riid == IID_IMFMediaStream)
               ? static_cast<IMFMediaStream*>(this)
               : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP CBlueFrameSource::CStream::GetEvent(DWORD dwFlags, IMFMediaEvent** ppEvent)
{
    // Stream events, samples among them, travel through the stream's own queue; the source's
    // GetEvent never returns them.
    return m_source.m_pStreamQueue->GetEvent(dwFlags, ppEvent);
}
STDMETHODIMP CBlueFrameSource::CStream::BeginGetEvent(IMFAsyncCallback* pCallback, IUnknown* punkState)
{
    return m_source.m_pStreamQueue->BeginGetEvent(pCallback, punkState);
}
STDMETHODIMP CBlueFrameSource::CStream::EndGetEvent(IMFAsyncResult* pResult, IMFMediaEvent** ppEvent)
{
    return m_source.m_pStreamQueue->EndGetEvent(pResult, ppEvent);
}
STDMETHODIMP CBlueFrameSource::CStream::QueueEvent(MediaEventType met, REFGUID guidExtendedType, HRESULT hrStatus,
                                                   const PROPVARIANT* pvValue)
{
    return m_source.m_pStreamQueue->QueueEventParamVar(met, guidExtendedType, hrStatus, pvValue);
}

STDMETHODIMP CBlueFrameSource::CStream::GetMediaSource(IMFMediaSource** ppSource)
{
    if (!ppSource) return E_POINTER;
    *ppSource = &m_source;
    // The caller receives a reference of its own and must release it.
    m_source.AddRef();
    return S_OK;
}

STDMETHODIMP CBlueFrameSource::CStream::GetStreamDescriptor(IMFStreamDescriptor** ppDescriptor)
{
    if (!ppDescriptor) return E_POINTER;
    *ppDescriptor = m_source.m_pStreamDescriptor;
    m_source.m_pStreamDescriptor->AddRef();
    return S_OK;
}

// Returns only whether the request was accepted; the frame itself arrives as an MEMediaSample
// event. The lock keeps two requests from taking the same frame number.
STDMETHODIMP CBlueFrameSource::CStream::RequestSample(IUnknown* pToken)
{
    EnterCriticalSection(&m_source.m_cs);
    const HRESULT hr = m_source.DeliverNext(pToken);
    LeaveCriticalSection(&m_source.m_cs);
    return hr;
}
