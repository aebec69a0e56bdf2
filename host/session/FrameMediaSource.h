#pragma once
// A media source of the host's own: one uncompressed video stream whose
// frames come from an ISampleProvider, at a fixed frame rate. It is what a
// Media Session reads frames from; seeking is by time, from any frame.

#include "FrameMediaStream.h"
#include "ISampleProvider.h"
#include "MediaEventGenerator.h"

#include "com/ComUnknown.h"
#include "util/ComPtr.h"

class CFrameMediaSource
    : public ComUnknown<CMediaEventGenerator<IFrameStreamOwner>, IMFMediaSource, IMFMediaEventGenerator>
{
public:
    // A frame count for a provider that ends the stream itself (MakeSample
    // answers MF_E_END_OF_STREAM after its last frame).
    static constexpr UINT32 kUntilProviderEnds = 0xFFFFFFFF;

    // pType: the stream's one media type. The provider must outlive the source.
    static HRESULT Create(IMFMediaType* pType, ISampleProvider* pProvider, UINT32 frameCount,
                          LONGLONG frameDuration, CFrameMediaSource** ppSource);

    // The stream tells the source that its last frame went out.
    void OnStreamEnded() override;

    // See CFrameMediaStream::DeliverPending, NudgeIfStalled and NoteBusy; from any thread.
    bool DeliverPending();
    bool NudgeIfStalled(DWORD minQuietMs);
    void NoteBusy();
    UINT32 UnaskedFrames();
    // Frames the stream sent so far; 0 once shut down.
    UINT32 FramesSent();
    DWORD UnaskedWaitMs();

    // IMFMediaSource
    STDMETHODIMP GetCharacteristics(DWORD* pdwCharacteristics) override;
    STDMETHODIMP CreatePresentationDescriptor(IMFPresentationDescriptor** ppPresentationDescriptor) override;
    STDMETHODIMP Start(IMFPresentationDescriptor* pPresentationDescriptor, const GUID* pguidTimeFormat,
                       const PROPVARIANT* pvarStartPosition) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Shutdown() override;

private:
    CFrameMediaSource() = default;
    ~CFrameMediaSource() override = default;

    HRESULT Initialize(IMFMediaType* pType, ISampleProvider* pProvider, UINT32 frameCount, LONGLONG frameDuration);

    ComPtr<IMFPresentationDescriptor> m_pDescriptor;
    ComPtr<CFrameMediaStream> m_pStream;
    bool m_bStreamAnnounced = false;
    UINT32 m_unaskedAtShutdown = 0;
    DWORD m_unaskedWaitAtShutdown = 0;
};
