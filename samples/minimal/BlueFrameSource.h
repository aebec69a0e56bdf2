#pragma once
// The frames of the minimal sample: a media source with one video stream of
// dark blue RGB32 pictures, one frame for each request of the Media Session,
// then the end of the stream. A real host takes its frames from a camera or
// a file instead; the Media Session treats both alike.
//
// The stream is a part of the source (one reference count for both), with
// its own event queue, as the session expects of a stream.

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>

class CBlueFrameSource : public IMFMediaSource
{
public:
    // pType: the stream's RGB32 type, with its frame size. One reference for the caller,
    // who calls Shutdown when done.
    static HRESULT Create(IMFMediaType* pType, UINT32 frameCount, LONGLONG frameDuration, IMFMediaSource** ppSource);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IMFMediaEventGenerator: the source's own events.
    STDMETHODIMP GetEvent(DWORD dwFlags, IMFMediaEvent** ppEvent) override;
    STDMETHODIMP BeginGetEvent(IMFAsyncCallback* pCallback, IUnknown* punkState) override;
    STDMETHODIMP EndGetEvent(IMFAsyncResult* pResult, IMFMediaEvent** ppEvent) override;
    STDMETHODIMP QueueEvent(MediaEventType met, REFGUID guidExtendedType, HRESULT hrStatus,
                            const PROPVARIANT* pvValue) override;

    // IMFMediaSource
    STDMETHODIMP GetCharacteristics(DWORD* pdwCharacteristics) override;
    STDMETHODIMP CreatePresentationDescriptor(IMFPresentationDescriptor** ppDescriptor) override;
    STDMETHODIMP Start(IMFPresentationDescriptor* pDescriptor, const GUID* pguidTimeFormat,
                       const PROPVARIANT* pvarStartPosition) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Shutdown() override;

private:
    // The source's one stream.
    class CStream : public IMFMediaStream
    {
    public:
        explicit CStream(CBlueFrameSource& source) : m_source(source) {}

        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
        STDMETHODIMP_(ULONG) AddRef() override { return m_source.AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_source.Release(); }

        STDMETHODIMP GetEvent(DWORD dwFlags, IMFMediaEvent** ppEvent) override;
        STDMETHODIMP BeginGetEvent(IMFAsyncCallback* pCallback, IUnknown* punkState) override;
        STDMETHODIMP EndGetEvent(IMFAsyncResult* pResult, IMFMediaEvent** ppEvent) override;
        STDMETHODIMP QueueEvent(MediaEventType met, REFGUID guidExtendedType, HRESULT hrStatus,
                                const PROPVARIANT* pvValue) override;

        STDMETHODIMP GetMediaSource(IMFMediaSource** ppSource) override;
        STDMETHODIMP GetStreamDescriptor(IMFStreamDescriptor** ppDescriptor) override;
        STDMETHODIMP RequestSample(IUnknown* pToken) override;

    private:
        CBlueFrameSource& m_source;
    };

    CBlueFrameSource(UINT32 frameCount, LONGLONG frameDuration, UINT32 cbFrame);
    virtual ~CBlueFrameSource();
    HRESULT Initialize(IMFMediaType* pType);
    // Under the lock: the next frame, or the end of the stream after the last.
    HRESULT DeliverNext(IUnknown* pToken);
    HRESULT MakeFrame(IMFSample** ppSample) const;

    LONG m_cRef = 1;
    CRITICAL_SECTION m_cs;
    const UINT32 m_frameCount;
    const LONGLONG m_frameDuration;
    const UINT32 m_cbFrame;
    CStream m_stream;
    // Both queues fail every call once shut down.
    IMFMediaEventQueue* m_pQueue = nullptr;
    IMFMediaEventQueue* m_pStreamQueue = nullptr;
    IMFPresentationDescriptor* m_pDescriptor = nullptr;
    IMFStreamDescriptor* m_pStreamDescriptor = nullptr;
    UINT32 m_nextFrame = 0;
    bool m_bStarted = false;
    bool m_bAnnounced = false;
    bool m_bShutdown = false;
};
