// The transform inside the platform's own pipeline: the host's media source,
// the transform as a topology node and the sample grabber sink, run by the
// Media Session to the end of the stream. Every frame the callback keeps
// arrives in order with its time, a repeat carries the last kept frame, a
// drop leaves a gap and marks the next frame, and the session ends and closes.
// A frame goes out unasked only to a session that stopped asking, never to
// one that is busy at a slow sink.
#include "FrameMediaSource.h"
#include "MediaSessionRunner.h"
#include "SampleGrabberCallback.h"
#include "StalledSession.h"
#include "TransformTap.h"

#include "support/ComponentDll.h"
#include "support/MediaBuilders.h"
#include "support/StreamingBinding.h"
#include "support/TestCallback.h"

#include "QxFVCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
const UINT32 kWidth = 8, kHeight = 4;
const LONGLONG kDuration = 333333;
const UINT32 kImage = kWidth * 4 * kHeight;

// Frame n is filled with the byte 10 + n.
class FilledFrames : public ISampleProvider
{
public:
    HRESULT MakeSample(UINT32 index, IMFSample** ppSample) override
    {
        ComPtr<IMFSample> pSample = ::MakeSample(std::vector<BYTE>(kImage, static_cast<BYTE>(10 + index)));
        *ppSample = pSample.Detach();
        return S_OK;
    }
};

struct Grabbed
{
    UINT32 frame;  // from the time stamp
    BYTE fill;     // the first byte
    bool bDiscontinuity;
};

class GrabbedList : public IGrabbedSampleHandler
{
public:
    explicit GrabbedList(DWORD sinkMs) : m_sinkMs(sinkMs) {}
    HRESULT OnGrabbedSample(LONGLONG time, LONGLONG duration, bool bDiscontinuity, const BYTE* pData,
                            DWORD cbData) override
    {
        // A sink that takes its time, as the host's does writing large frames.
        if (m_sinkMs) Sleep(m_sinkMs);
        if (duration != kDuration || cbData < kImage) ++bad;
        // Every byte of frame n is 10 + n: the whole frame must be exact.
        else if (std::any_of(pData, pData + kImage, [pData](BYTE b) { return b != pData[0]; })) ++bad;
        grabbed.push_back({ static_cast<UINT32>(time / kDuration), pData[0], bDiscontinuity });
        return S_OK;
    }
    std::vector<Grabbed> grabbed;
    int bad = 0;

private:
    const DWORD m_sinkMs;
};

struct SessionRun
{
    CSessionReport report;
    std::vector<Grabbed> grabbed;
    int bad = 0;
    UINT32 unasked = 0;
    UINT32 withSample = 0, withoutSample = 0;  // the session's ProcessOutput calls
};

// Runs frames through a transform with the callback bound (or none) on the
// streaming thread, the host's source kept going by the host's rule;
// bProvide: the transform may provide its output samples; sinkMs: how long
// the sink takes for each frame.
void RunSession(UINT32 frames, TestCallback* pCallback, SessionRun* pRun, bool bProvide = false, DWORD sinkMs = 0)
{
    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
    if (pCallback)
    {
        ASSERT_EQ(S_OK, BindForStreaming(pTransform.Get(), pCallback->AsCallback2()));
    }
    ComPtr<IMFAttributes> pStore;
    ASSERT_EQ(S_OK, pTransform->GetAttributes(pStore.put()));
    ASSERT_EQ(S_OK, pStore->SetUINT32(VDCALBK_ATTR_PROVIDESAMPLES, bProvide ? 1 : 0));
    CInputTimeline timeline;
    ComPtr<CTransformTap> pTap;
    ASSERT_EQ(S_OK, CTransformTap::Create(pTransform.Get(), &timeline, pTap.put()));
    ComPtr<IMFMediaType> pType = MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight);
    FilledFrames provider;
    ComPtr<CFrameMediaSource> pSource;
    ASSERT_EQ(S_OK, CFrameMediaSource::Create(pType.Get(), &provider, frames, kDuration, pSource.put()));
    GrabbedList list(sinkMs);
    ComPtr<CSampleGrabberCallback> pGrabber;
    ASSERT_EQ(S_OK, CSampleGrabberCallback::Create(&list, pGrabber.put()));
    ComPtr<IMFActivate> pSink;
    ASSERT_EQ(S_OK, MFCreateSampleGrabberSinkActivate(pType.Get(), pGrabber.Get(), pSink.put()));
    ASSERT_EQ(S_OK, pSink->SetUINT32(MF_SAMPLEGRABBERSINK_IGNORE_CLOCK, TRUE));

    CFrameMediaSource* pRaw = pSource.Get();
    CTransformTap* pRawTap = pTap.Get();
    CSampleGrabberCallback* pRawGrabber = pGrabber.Get();
    SessionWatch watch;
    watch.onIdle = [pRaw, pRawTap, pRawGrabber]() { KeepFramesGoing(pRaw, pRawTap, pRawGrabber); };
    watch.stallMs = 10000;
    CMediaSessionRunner::Run(pRaw, pTap.Get(), pSink.Get(), &pRun->report, watch);
    // The platform still holds the sink's callback; the list goes before it does.
    pGrabber->Disconnect();
    const CTransformTap::Counts counts = pTap->GetCounts();
    pRun->withSample = counts.withSample;
    pRun->withoutSample = counts.withoutSample;
    pRun->grabbed = list.grabbed;
    pRun->bad = list.bad;
    pRun->unasked = pSource->UnaskedFrames();
    EXPECT_EQ(S_OK, pGrabber->FirstFailure());
    if (pCallback) UnbindFromTransform(pTransform.Get());
}

std::vector<UINT32> FramesOf(const std::vector<Grabbed>& grabbed)
{
    std::vector<UINT32> frames;
    for (const Grabbed& g : grabbed) frames.push_back(g.frame);
    return frames;
}

void ExpectAnswersAtTheSink(bool bProvide)
{
    const HRESULT K = VDCALBK_ERR_OK, D = VDCALBK_ERR_DROP, R = VDCALBK_ERR_DELIVERLASTFRAME;
    struct Case
    {
        const char* pszName;
        std::vector<HRESULT> answers;  // the last one repeats
        std::vector<UINT32> expectedFrames;
        std::vector<BYTE> expectedFills;
        std::vector<UINT32> discontinuities;  // frames that carry the mark
    } cases[] = {
        { "all kept", { K }, { 0, 1, 2, 3, 4, 5 }, { 10, 11, 12, 13, 14, 15 }, {} },
        { "a repeat carries the last kept frame", { K, K, R, K, R, R }, { 0, 1, 2, 3, 4, 5 }, { 10, 11, 11, 13, 13, 13 }, {} },
        { "a drop leaves a gap and marks the next frame", { K, D, K, K, D, K }, { 0, 2, 3, 5 }, { 10, 12, 13, 15 }, { 2, 5 } },
        // More drops than the sink has requests out: the stream must still end.
        { "most frames dropped", { K, D, D, D, D, D, D, K }, { 0, 7 }, { 10, 17 }, { 7 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        ComPtr<TestCallback> pCallback = TestCallback::Create(TestCallback::Exposes::Callback2);
        pCallback->SetAnswers(c.answers);
        SessionRun run;
        RunSession(static_cast<UINT32>(c.answers.size() < 6 ? 6 : c.answers.size()), pCallback.Get(), &run, bProvide);
        if (bProvide)
            std::printf("  %s: the session passed no output sample on %u of %u calls\n", c.pszName, run.withoutSample,
                        run.withSample + run.withoutSample);
        else
            EXPECT_EQ(0u, run.withoutSample);
        EXPECT_EQ(S_OK, run.report.hrStatus) << run.report.failedAt;
        // Every frame presented, then ended; where the platform loses
        // MESessionEnded the host closes the session itself.
        EXPECT_EQ(1u, run.report.Count(MEEndOfPresentation));
        EXPECT_EQ(1u, run.report.Count(MESessionEnded) + (run.report.bClosedWithoutEnded ? 1u : 0u));
        EXPECT_EQ(1u, run.report.Count(MESessionClosed) + (run.report.bShutWithoutClosed ? 1u : 0u));
        EXPECT_EQ(c.expectedFrames, FramesOf(run.grabbed));
        std::vector<BYTE> fills;
        std::vector<UINT32> marked;
        for (const Grabbed& g : run.grabbed)
        {
            fills.push_back(g.fill);
            if (g.bDiscontinuity) marked.push_back(g.frame);
        }
        EXPECT_EQ(c.expectedFills, fills);
        EXPECT_EQ(c.discontinuities, marked);
        EXPECT_EQ(0, run.bad) << "outputs not exact, or without the frame's duration or size";
    }
}
}

TEST(MediaSession, RunsTheFramesThroughTheTransformToTheEnd)
{
    ExpectAnswersAtTheSink(false);
}

// The same frames when the transform may provide its samples, whether or
// not the session lets it (what the session did is printed).
TEST(MediaSession, ProvidedSamplesReachTheSinkExact)
{
    ExpectAnswersAtTheSink(true);
}

TEST(MediaSession, WithNoCallbackEveryFrameArrivesUnchanged)
{
    const struct
    {
        const char* pszName;
        bool bProvide;
        UINT32 frames;
        DWORD sinkMs;
    } cases[] = {
        { "host samples", false, 40, 0 },
        { "samples provided", true, 40, 0 },
        // Busy for longer than the quiet that counts as a stall: still asking.
        { "a sink slower than the stall limit", false, 3, 2 * kStallMs },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SessionRun run;
        RunSession(c.frames, nullptr, &run, c.bProvide, c.sinkMs);
        if (c.bProvide)
            std::printf("  no callback: the session passed no output sample on %u of %u calls\n", run.withoutSample,
                        run.withSample + run.withoutSample);
        EXPECT_EQ(S_OK, run.report.hrStatus) << run.report.failedAt;
        ASSERT_EQ(c.frames, run.grabbed.size());
        for (UINT32 i = 0; i < c.frames; ++i)
        {
            EXPECT_EQ(i, run.grabbed[i].frame);
            EXPECT_EQ(static_cast<BYTE>(10 + i), run.grabbed[i].fill);
        }
        EXPECT_EQ(0u, run.unasked) << "a session that asks for every frame needs none unasked";
        EXPECT_EQ(0, run.bad);
    }
}
