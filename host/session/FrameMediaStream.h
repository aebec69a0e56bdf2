#pragma once
// The single video stream of CFrameMediaSource: answers each RequestSample
// with the next frame, then ends the stream after the last one.

#include "IFrameStreamOwner.h"
#include "ISampleProvider.h"
#include "MediaEventGenerator.h"

#include "com/ComUnknown.h"
#include "util/ComPtr.h"

#include <deque>


class CFrameMediaStream
    : public ComUnknown<CMediaEventGenerator<IMFMediaStream>, IMFMediaStream, IMFMediaEventGenerator>
{
public:
    // One reference for the caller. frameDuration in 100 ns units.
    static HRESULT Create(IFrameStreamOwner* pSource, IMFStreamDescriptor* pDescriptor, ISampleProvider* pProvider,
                          UINT32 frameCount, LONGLONG frameDuration, CFrameMediaStream** ppStream);

    // Called by the source, under its lock.
    HRESULT OnStart(const PROPVARIANT& startPosition);
    HRESULT OnStop();
    HRESULT OnPause();
    void OnShutdown();

    // Answers the requests that came while the provider was behind (it
    // answered E_PENDING); from any thread but the session's. True when
    // any was answered.
    bool DeliverPending();

    // A session that stops asking for frames although the stream has not
    // ended (Wine's, after the transform withheld a frame) gets the next frame
    // unasked once it has been quiet for minQuietMs and for twice the longest
    // gap between two requests so far. Quiet counts from the last answer to a
    // request, or from the last NoteBusy. True when a frame (or the end) went out.
    bool NudgeIfStalled(DWORD minQuietMs);
    // A frame is still on its way through the pipeline: the session is busy,
    // not quiet.
    void NoteBusy();
    UINT32 UnaskedFrames();
    // Frames sent so far, asked or not.
    UINT32 FramesSent();
    // How long the session stood quiet before those frames, in all.
    DWORD UnaskedWaitMs();

    // IMFMediaStream
    STDMETHODIMP GetMediaSource(IMFMediaSource** ppMediaSource) override;
    STDMETHODIMP GetStreamDescriptor(IMFStreamDescriptor** ppStreamDescriptor) override;
    STDMETHODIMP RequestSample(IUnknown* pToken) override;

private:
    CFrameMediaStream(IFrameStreamOwner* pSource, IMFStreamDescriptor* pDescriptor, ISampleProvider* pProvider,
                      UINT32 frameCount, LONGLONG frameDuration);
    ~CFrameMediaStream() override = default;

    // Under the lock: the next frame, or the end of the stream after the
    // last one; E_PENDING when the provider is behind.
    HRESULT DeliverNext(IUnknown* pToken, bool* pbEnded);
    // Under the lock: answers the waiting requests in order, as far as the provider can.
    HRESULT DeliverQueued(bool* pbEnded);
    void NoteRequest();

    // Cut at shutdown: the source holds the stream as well.
    ComPtr<IFrameStreamOwner> m_pSource;
    ComPtr<IMFStreamDescriptor> m_pDescriptor;
    ISampleProvider* m_pProvider;
    const UINT32 m_frameCount;
    const LONGLONG m_frameDuration;
    UINT32 m_nextFrame = 0;
    std::deque<ComPtr<IUnknown>> m_pending;  // the tokens of requests not answered yet
    bool m_bStarted = false;
    bool m_bEnded = false;
    bool m_bAnyRequest = false;
    // The last request, answer or NoteBusy: the session's quiet counts from here.
    DWORD m_quietSince = 0;
    DWORD m_longestGapMs = 0;
    UINT32 m_unasked = 0;
    DWORD m_unaskedWaitMs = 0;
};
