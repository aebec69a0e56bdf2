// The host's media source as a Media Session sees it: the events of a start,
// one sample per request with its time and token, the end after the last
// frame, seeking, the frame given unasked to a session that stopped asking,
// and shutdown.
#include "FrameMediaSource.h"

#include "support/InterfaceAnswers.h"
#include "support/MediaBuilders.h"

#include <gtest/gtest.h>
#include <mferror.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{
// In units of 100 ns, as Media Foundation times are, so frames 0, 1 and 2 start at 0, 1000 and
// 2000.
const LONGLONG kDuration = 1000;

// Frame n holds the byte n.
class NumberedFrames : public ISampleProvider
{
public:
    HRESULT MakeSample(UINT32 index, IMFSample** ppSample) override
    {
        ++calls;
        if (index == failAt) return E_OUTOFMEMORY;
        if (index >= readyBefore) return E_PENDING;
        ComPtr<IMFSample> pSample = ::MakeSample(std::vector<BYTE>(16, static_cast<BYTE>(index)));
        *ppSample = pSample.Detach();
        return S_OK;
    }
    UINT32 calls = 0;
    UINT32 failAt = 0xFFFFFFFF;
    UINT32 readyBefore = 0xFFFFFFFF;  // frames from this one on are not ready yet
};

// Every event queued so far, without waiting.
std::vector<MediaEventType> Drain(IMFMediaEventGenerator* pGenerator, std::vector<ComPtr<IUnknown>>* pObjects = nullptr)
{
    std::vector<MediaEventType> types;
    for (;;)
    {
        ComPtr<IMFMediaEvent> pEvent;
        // An empty queue ends the loop, and so does any other failure, such as a generator that is
        // shut down. Because nothing waits here, the tests rely on the source queuing its events
        // before the call that causes them returns.
        if (FAILED(pGenerator->GetEvent(MF_EVENT_FLAG_NO_WAIT, pEvent.put()))) return types;
        MediaEventType type = MEUnknown;
        pEvent->GetType(&type);
        types.push_back(type);
        PROPVARIANT value;
        PropVariantInit(&value);
        pEvent->GetValue(&value);
        // Only events that carry an object add to the list, so its indexes can differ from those
        // of the returned types.
        if (pObjects && value.vt == VT_UNKNOWN) pObjects->push_back(ComPtr<IUnknown>(value.punkVal));
        PropVariantClear(&value);
    }
}

// Gives each test a fresh source of three numbered frames, with helpers that start it and request
// a sample while checking the events on the way. Both helpers drain a queue and compare its whole
// content, so events left over from an earlier step make them fail.
class FrameMediaSourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CFrameMediaSource* pSource = nullptr;
        ASSERT_EQ(S_OK, CFrameMediaSource::Create(MakeVideoType(MFVideoFormat_RGB32, 2, 2).Get(), &m_frames, 3,
                                                  kDuration, &pSource));
        m_pSource.Attach(pSource);
    }
    void TearDown() override
    {
        // The pointer is null when SetUp failed or the test has let go of the source itself.
        if (m_pSource) m_pSource->Shutdown();
    }

    // Starts from the position; returns the stream that the start announced.
    ComPtr<IMFMediaStream> Start(const PROPVARIANT& position)
    {
        ComPtr<IMFPresentationDescriptor> pDescriptor;
        EXPECT_EQ(S_OK, m_pSource->CreatePresentationDescriptor(pDescriptor.put()));
        EXPECT_EQ(S_OK, m_pSource->Start(pDescriptor.Get(), nullptr, &position));
        std::vector<ComPtr<IUnknown>> objects;
        const std::vector<MediaEventType> events = Drain(m_pSource.Get(), &objects);
        // The first start announces a new stream, a later one an updated stream. The order matters
        // too: the stream's event comes first, which is why objects[0] below is the stream.
        EXPECT_EQ((std::vector<MediaEventType>{ m_bStarted ? MEUpdatedStream : MENewStream, MESourceStarted }), events);
        m_bStarted = true;
        ComPtr<IMFMediaStream> pStream;
        if (!objects.empty()) objects[0].As(std::addressof(pStream));
        return pStream;
    }

    // Requests one sample and reads back its first byte and time.
    void RequestOne(IMFMediaStream* pStream, BYTE* pFirst, LONGLONG* pTime)
    {
        ASSERT_EQ(S_OK, pStream->RequestSample(nullptr));
        std::vector<ComPtr<IUnknown>> objects;
        // The stream's queue must be empty before the request: an undrained MEStreamStarted, for
        // example, would show up here ahead of the sample.
        ASSERT_EQ((std::vector<MediaEventType>{ MEMediaSample }), Drain(pStream, &objects));
        ComPtr<IMFSample> pSample;
        ASSERT_EQ(S_OK, objects[0].As(std::addressof(pSample)));
        *pFirst = SampleBytes(pSample.Get())[0];
        LONGLONG duration = 0;
        pSample->GetSampleTime(pTime);
        pSample->GetSampleDuration(&duration);
        EXPECT_EQ(kDuration, duration);
    }

    // Declared before the source, which is given its address, so that it is destroyed after the
    // source pointer.
    NumberedFrames m_frames;
    ComPtr<CFrameMediaSource> m_pSource;
    bool m_bStarted = false;
};

PROPVARIANT Empty()
{
    // VT_EMPTY names no position; on a source that has not run yet, playback begins at frame 0.
    PROPVARIANT value;
    PropVariantInit(&value);
    return value;
}

PROPVARIANT At(LONGLONG time)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    // Media Foundation takes a start position as VT_I8, in the same units as the sample times.
    value.vt = VT_I8;
    value.hVal.QuadPart = time;
    return value;
}
}

TEST_F(FrameMediaSourceTest, DeliversEveryFrameOnRequestThenEndsOnTheNextRequest)
{
    ComPtr<IMFMediaStream> pStream = Start(Empty());
    ASSERT_TRUE(pStream);
    EXPECT_EQ((std::vector<MediaEventType>{ MEStreamStarted }), Drain(pStream.Get()));
    for (BYTE frame = 0; frame < 3; ++frame)
    {
        // Neither value can come from a good frame. A failed assertion in RequestOne leaves only
        // that helper, so these make the checks below fail as well.
        BYTE first = 0xFF;
        LONGLONG time = -1;
        RequestOne(pStream.Get(), &first, &time);
        EXPECT_EQ(frame, first);
        EXPECT_EQ(frame * kDuration, time);
    }
    // The end comes with the request after the last frame, not with the last frame.
    EXPECT_TRUE(Drain(m_pSource.Get()).empty());
    ASSERT_EQ(S_OK, pStream->RequestSample(nullptr));
    EXPECT_EQ((std::vector<MediaEventType>{ MEEndOfStream }), Drain(pStream.Get()));
    EXPECT_EQ((std::vector<MediaEventType>{ MEEndOfPresentation }), Drain(m_pSource.Get()));
    // The end is announced once; asking again is an error and queues no second end.
    EXPECT_EQ(MF_E_END_OF_STREAM, pStream->RequestSample(nullptr));
    // Three frames, three calls: the two requests past the last frame never reached the provider.
    EXPECT_EQ(3u, m_frames.calls);
}

TEST_F(FrameMediaSourceTest, CarriesTheSessionsTokenOnTheSample)
{
    ComPtr<IMFMediaStream> pStream = Start(Empty());
    // Takes MEStreamStarted off the queue, so that the sample is the first object drained below.
    Drain(pStream.Get());
    ComPtr<IMFSample> pToken = MakeEmptySample(1);
    ASSERT_EQ(S_OK, pStream->RequestSample(pToken.Get()));
    std::vector<ComPtr<IUnknown>> objects;
    Drain(pStream.Get(), &objects);
    ComPtr<IMFSample> pSample;
    ASSERT_EQ(S_OK, objects.at(0).As(std::addressof(pSample)));
    ComPtr<IUnknown> pCarried;
    ASSERT_EQ(S_OK, pSample->GetUnknown(MFSampleExtension_Token, IID_IUnknown, reinterpret_cast<void**>(pCarried.put())));
    // COM promises a stable pointer only for IUnknown, so both sides are compared through that
    // interface.
    ComPtr<IUnknown> pTokenUnknown;
    pToken.As(std::addressof(pTokenUnknown));
    EXPECT_EQ(pTokenUnknown.Get(), pCarried.Get());
}

TEST_F(FrameMediaSourceTest, SeeksToTheFrameThatHoldsTheStartPosition)
{
    // 2 * 1000 + 10 = 2010 falls inside frame 2, which covers 2000 up to 3000; the start rounds
    // down to the frame in progress.
    ComPtr<IMFMediaStream> pStream = Start(At(2 * kDuration + 10));
    Drain(pStream.Get());
    BYTE first = 0;
    LONGLONG time = 0;
    RequestOne(pStream.Get(), &first, &time);
    EXPECT_EQ(2, first);

    // Stop rewinds; a start past the end is refused.
    ASSERT_EQ(S_OK, m_pSource->Stop());
    Drain(m_pSource.Get());
    EXPECT_EQ((std::vector<MediaEventType>{ MEStreamStopped }), Drain(pStream.Get()));
    EXPECT_EQ(MF_E_MEDIA_SOURCE_WRONGSTATE, pStream->RequestSample(nullptr));
    ComPtr<IMFPresentationDescriptor> pDescriptor;
    ASSERT_EQ(S_OK, m_pSource->CreatePresentationDescriptor(pDescriptor.put()));
    // 10 * 1000 = 10000, while three frames end at 3000.
    PROPVARIANT past = At(10 * kDuration);
    EXPECT_EQ(MF_E_OUT_OF_RANGE, m_pSource->Start(pDescriptor.Get(), nullptr, &past));
}

TEST_F(FrameMediaSourceTest, GivesTheNextFrameUnaskedOnlyToASessionThatStoppedAsking)
{
    // With a quiet time of 0 the clock can't be the reason for a refusal, so this check and the
    // one after the start test the source's state alone.
    EXPECT_FALSE(m_pSource->NudgeIfStalled(0)) << "not started";
    ComPtr<IMFMediaStream> pStream = Start(Empty());
    Drain(pStream.Get());
    EXPECT_FALSE(m_pSource->NudgeIfStalled(0)) << "nothing asked yet: the session has not begun";
    BYTE first = 0;
    LONGLONG time = 0;
    RequestOne(pStream.Get(), &first, &time);
    // Read after the request, so the time measured from here is never longer than the quiet time
    // the source sees.
    const DWORD asked = GetTickCount();
    EXPECT_FALSE(m_pSource->NudgeIfStalled(60000)) << "not quiet for long enough";
    // Quiet by the source's own clock, whose ticks may lag behind Sleep on a busy machine.
    while (GetTickCount() - asked < 20) Sleep(5);
    // At least 20 ms have passed by the tick count, well over the 10 ms asked for, which leaves
    // room for coarse ticks.
    ASSERT_TRUE(m_pSource->NudgeIfStalled(10));
    std::vector<ComPtr<IUnknown>> objects;
    ASSERT_EQ((std::vector<MediaEventType>{ MEMediaSample }), Drain(pStream.Get(), &objects));
    // The frame that was requested does not count, only the one given by the nudge.
    EXPECT_EQ(1u, m_pSource->UnaskedFrames());
}

// The session hears of it at once, rather than waiting for a frame that never comes.
TEST_F(FrameMediaSourceTest, AFrameThatCannotBeMadeEndsTheStreamWithTheFailure)
{
    m_frames.failAt = 1;
    ComPtr<IMFMediaStream> pStream = Start(Empty());
    Drain(pStream.Get());
    EXPECT_EQ(S_OK, pStream->RequestSample(nullptr));
    EXPECT_EQ(S_OK, pStream->RequestSample(nullptr));
    std::vector<std::pair<MediaEventType, HRESULT>> events;
    for (ComPtr<IMFMediaEvent> pEvent; SUCCEEDED(pStream->GetEvent(MF_EVENT_FLAG_NO_WAIT, pEvent.put()));)
    {
        MediaEventType type = MEUnknown;
        HRESULT hrStatus = S_OK;
        pEvent->GetType(&type);
        pEvent->GetStatus(&hrStatus);
        events.emplace_back(type, hrStatus);
    }
    EXPECT_EQ((std::vector<std::pair<MediaEventType, HRESULT>>{ { MEMediaSample, S_OK }, { MEError, E_OUTOFMEMORY } }),
              events);
    EXPECT_EQ(MF_E_END_OF_STREAM, pStream->RequestSample(nullptr));
}

// A provider that is behind (a decoder on a thread of its own) does not make
// the session's thread wait: the requests are answered later, in order, each
// with its own token, and no frame goes out unasked meanwhile.
TEST_F(FrameMediaSourceTest, RequestsTheProviderIsBehindOnAreAnsweredLaterInOrder)
{
    m_frames.readyBefore = 1;
    ComPtr<IMFMediaStream> pStream = Start(Empty());
    Drain(pStream.Get());
    ComPtr<IMFSample> pFirst = MakeEmptySample(1), pSecond = MakeEmptySample(1), pThird = MakeEmptySample(1);
    ASSERT_EQ(S_OK, pStream->RequestSample(pFirst.Get()));
    ASSERT_EQ(S_OK, pStream->RequestSample(pSecond.Get()));
    ASSERT_EQ(S_OK, pStream->RequestSample(pThird.Get()));
    std::vector<ComPtr<IUnknown>> objects;
    EXPECT_EQ((std::vector<MediaEventType>{ MEMediaSample }), Drain(pStream.Get(), &objects));
    EXPECT_FALSE(m_pSource->DeliverPending()) << "still behind";
    Sleep(20);
    EXPECT_FALSE(m_pSource->NudgeIfStalled(10)) << "the session is waiting for the provider, not stalled";

    m_frames.readyBefore = 0xFFFFFFFF;
    EXPECT_TRUE(m_pSource->DeliverPending());
    EXPECT_EQ((std::vector<MediaEventType>{ MEMediaSample, MEMediaSample }), Drain(pStream.Get(), &objects));
    ASSERT_EQ(3u, objects.size());
    IMFSample* const tokens[] = { pSecond.Get(), pThird.Get() };
    for (size_t i = 0; i < 2; ++i)
    {
        ComPtr<IMFSample> pSample;
        ASSERT_EQ(S_OK, objects[i + 1].As(std::addressof(pSample)));
        LONGLONG time = -1;
        EXPECT_EQ(S_OK, pSample->GetSampleTime(&time));
        EXPECT_EQ(static_cast<LONGLONG>(i + 1) * kDuration, time);
        ComPtr<IUnknown> pCarried, pExpected;
        ASSERT_EQ(S_OK, pSample->GetUnknown(MFSampleExtension_Token, IID_IUnknown, reinterpret_cast<void**>(pCarried.put())));
        tokens[i]->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pExpected.put()));
        EXPECT_EQ(pExpected.Get(), pCarried.Get()) << "request " << i + 2;
    }
    EXPECT_FALSE(m_pSource->DeliverPending()) << "nothing left waiting";
}

// The session finds the source and its stream by these interfaces alone.
TEST_F(FrameMediaSourceTest, SourceAndStreamAnswerTheirOwnInterfacesOnly)
{
    ComPtr<IMFMediaStream> pStream = Start(Empty());
    ASSERT_TRUE(pStream);
    ExpectInterfaces(m_pSource.Get(), { &IID_IMFMediaSource, &IID_IMFMediaEventGenerator },
                     { &IID_IMFMediaStream, &IID_IMFGetService, &IID_IMFAttributes });
    ExpectInterfaces(pStream.Get(), { &IID_IMFMediaStream, &IID_IMFMediaEventGenerator },
                     { &IID_IMFMediaSource, &IID_IMFGetService, &IID_IMFAttributes });
}

TEST_F(FrameMediaSourceTest, AfterShutdownEveryCallFails)
{
    ComPtr<IMFMediaStream> pStream = Start(Empty());
    ASSERT_EQ(S_OK, m_pSource->Shutdown());
    ComPtr<IMFPresentationDescriptor> pDescriptor;
    EXPECT_EQ(MF_E_SHUTDOWN, m_pSource->CreatePresentationDescriptor(pDescriptor.put()));
    // A second shutdown is refused like the other calls, not quietly accepted.
    EXPECT_EQ(MF_E_SHUTDOWN, m_pSource->Shutdown());
    EXPECT_EQ(MF_E_SHUTDOWN, pStream->RequestSample(nullptr));
    ComPtr<IMFMediaSource> pOwner;
    // The stream is still held by the test and must answer with an error once its source is shut
    // down.
    EXPECT_EQ(MF_E_SHUTDOWN, pStream->GetMediaSource(pOwner.put()));
    // With the pointer cleared, TearDown skips its own Shutdown.
    m_pSource.Reset();
}
