// The callback stage: what the application sees, and what its answers do to
// the frames that reach the host.
#include "callback/CallbackFixture.h"
#include "support/LinkedTransform.h"

#include <cstring>

namespace
{
// In rows whose hr is not S_OK the content is only a filler, since RunAnswers stops looking at
// such a frame before it compares pixels.
enum class Content { Drawn, Zeros, LastKept };

struct ExpectedFrame
{
    HRESULT hr;
    Content content;
    int nFrom;  // the call whose drawing is expected (Drawn: this frame's call; LastKept: the kept call)
    // Expected true on the first delivered frame after one or more drops, even when a failed frame
    // lies between. A failure by itself does not set it.
    bool bDiscontinuity;
};

// answers and frames run in parallel: entry n of each belongs to call n and frame n. The loop
// follows frames, so a new row needs the same number of entries in both.
struct AnswerCase
{
    const char* name;
    std::vector<HRESULT> answers;
    std::vector<ExpectedFrame> frames;
};

// Frame n carries the pattern of seed n + 1; the callback draws 0xA0 + n over its first bytes.
std::vector<BYTE> Drawn(int n)
{
    std::vector<BYTE> bytes = PatternBytes(CallbackTest::kFrameBytes, static_cast<BYTE>(n + 1));
    // Only four bytes, one 32-bit pixel, are overwritten, so the rest still proves which input was
    // used. For n = 2 the result is the pattern of seed 3 with 0xA2 in its first four bytes.
    std::memset(bytes.data(), 0xA0 + n, 4);
    return bytes;
}

class AnswerTest : public CallbackTest, public testing::WithParamInterface<AnswerCase>
{
protected:
    void RunAnswers();
};

TEST_P(AnswerTest, AnswersKeepDropOrReplaceFrames)
{
    RunAnswers();
}

// Shared by the plain and the provided-sample tests, which differ only in how output samples are
// supplied beforehand. One transform and one callback serve the whole row, so a kept frame or a
// pending mark carries over from frame to frame.
void AnswerTest::RunAnswers()
{
    const AnswerCase& c = GetParam();
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    pCallback->SetAnswers(c.answers);
    pCallback->DrawIntoFrames(true);
    Bind(pCallback->Unknown());

    for (size_t n = 0; n < c.frames.size(); ++n)
    {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const ExpectedFrame& expected = c.frames[n];
        FrameResult result = RunFrame(static_cast<BYTE>(n + 1));
        // A fatal assertion here leaves only this helper. A calling test goes on with its next
        // statement, such as the check of the held frames.
        ASSERT_EQ(expected.hr, result.hr);
        // Whatever the buffers' earlier roles, the callback sees this frame's input.
        const std::vector<CallRecord> calls = pCallback->Calls();
        // Guards the index when a call did not take place. The count after the loop then reports
        // the missing call.
        if (calls.size() > n)
        {
            EXPECT_EQ(PatternBytes(kFrameBytes, static_cast<BYTE>(n + 1)), calls[n].pixels);
        }
        if (expected.hr != S_OK) continue;
        EXPECT_EQ(expected.bDiscontinuity, result.bDiscontinuity);
        // Drawn and LastKept share one comparison, because a repeat must equal the kept frame
        // including its drawing. nFrom alone tells them apart: the frame's own number, or that of
        // an earlier kept one.
        if (expected.content == Content::Zeros) EXPECT_EQ(std::vector<BYTE>(kFrameBytes, 0), result.pixels);
        else EXPECT_EQ(Drawn(expected.nFrom), result.pixels);
    }
    // Dropped and failed frames count too: the application is asked exactly once for each input
    // frame.
    EXPECT_EQ(c.frames.size(), pCallback->CallCount());
}

const HRESULT OK = VDCALBK_ERR_OK, DROP = VDCALBK_ERR_DROP, LAST = VDCALBK_ERR_DELIVERLASTFRAME;
// What the host gets for a dropped frame: the input was taken, but there is no output until more
// arrives.
const HRESULT DROPPED = MF_E_TRANSFORM_NEED_MORE_INPUT;

// In DropThenLastFrame, frame 0 goes out with seed 1 and 0xA0, frame 1 yields no output, and frame
// 2 shows frame 0 again, now marked as a discontinuity. In the last row the answer 2 is a success
// code that delivers the drawing without keeping it, so the repeat after it is zeros.
const AnswerCase kAnswers[] = {
    { "KeepAll", { OK, OK }, { { S_OK, Content::Drawn, 0, false }, { S_OK, Content::Drawn, 1, false } } },
    { "DropDropKeepKeep", { DROP, DROP, OK, OK },
      { { DROPPED, Content::Zeros, 0, false }, { DROPPED, Content::Zeros, 0, false },
        { S_OK, Content::Drawn, 2, true }, { S_OK, Content::Drawn, 3, false } } },
    { "LastFrameBeforeAnyKept", { LAST }, { { S_OK, Content::Zeros, 0, false } } },
    { "LastFrameRepeatsTheKeptDrawing", { OK, LAST, LAST },
      { { S_OK, Content::Drawn, 0, false }, { S_OK, Content::LastKept, 0, false }, { S_OK, Content::LastKept, 0, false } } },
    { "DropThenLastFrame", { OK, DROP, LAST },
      { { S_OK, Content::Drawn, 0, false }, { DROPPED, Content::Zeros, 0, false }, { S_OK, Content::LastKept, 0, true } } },
    { "FailureChangesNothing", { E_FAIL, LAST }, { { E_FAIL, Content::Zeros, 0, false }, { S_OK, Content::Zeros, 0, false } } },
    { "DropThenFailureKeepsTheMark", { DROP, E_FAIL, OK },
      { { DROPPED, Content::Zeros, 0, false }, { E_FAIL, Content::Zeros, 0, false }, { S_OK, Content::Drawn, 2, true } } },
    { "DrawnFrameRepeatedThreeTimes", { OK, LAST, LAST, LAST },
      { { S_OK, Content::Drawn, 0, false }, { S_OK, Content::LastKept, 0, false },
        { S_OK, Content::LastKept, 0, false }, { S_OK, Content::LastKept, 0, false } } },
    { "RepeatFollowsTheNewestKeep", { OK, OK, OK, LAST, OK, LAST },
      { { S_OK, Content::Drawn, 0, false }, { S_OK, Content::Drawn, 1, false }, { S_OK, Content::Drawn, 2, false },
        { S_OK, Content::LastKept, 2, false }, { S_OK, Content::Drawn, 4, false }, { S_OK, Content::LastKept, 4, false } } },
    { "KeepRepeatAlternating", { OK, LAST, OK, LAST },
      { { S_OK, Content::Drawn, 0, false }, { S_OK, Content::LastKept, 0, false },
        { S_OK, Content::Drawn, 2, false }, { S_OK, Content::LastKept, 2, false } } },
    { "DropsBetweenKeepsKeepTheLastFrame", { OK, DROP, DROP, LAST, OK },
      { { S_OK, Content::Drawn, 0, false }, { DROPPED, Content::Zeros, 0, false }, { DROPPED, Content::Zeros, 0, false },
        { S_OK, Content::LastKept, 0, true }, { S_OK, Content::Drawn, 4, false } } },
    { "OtherSuccessGoesOnUnremembered", { 2, LAST }, { { S_OK, Content::Drawn, 0, false }, { S_OK, Content::Zeros, 0, false } } },
};

// The row's name becomes part of the test name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, AnswerTest, testing::ValuesIn(kAnswers),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// The same answers when the transform may provide its samples: a host that
// still passes one sees no difference; one that passes none gets exact
// frames, and every frame it still holds stays as it was delivered.
class ProvidedAnswerTest : public AnswerTest {};

TEST_P(ProvidedAnswerTest, HostSamplesAsBefore)
{
    SupplyOutputSamples(OutputSamples::HostWithKeyOn);
    RunAnswers();
}

TEST_P(ProvidedAnswerTest, ProvidedSamplesCarryTheSameFrames)
{
    SupplyOutputSamples(OutputSamples::ProvidedAndHeld);
    RunAnswers();
    // Runs after the last frame, when later frames have had every chance to overwrite a sample the
    // host still holds.
    ExpectHeldFramesUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Answers, ProvidedAnswerTest, testing::ValuesIn(kAnswers),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// The host reuses one output sample: every delivered frame carries the mark
// as 1 or 0, and a mark survives a frame whose delivery failed.
struct MarkFrame
{
    HRESULT answer;
    // kFull selects the recycled sample. Any other size selects a fresh sample of that size, which
    // leaves the recycled one alone.
    DWORD cbOutput;  // the host's output buffer
    HRESULT hr;
    // Not read when hr is not S_OK, so the zeros in those rows expect nothing.
    UINT32 mark;     // expected on a delivered frame
};

struct MarkCase
{
    const char* name;
    std::vector<MarkFrame> frames;
};

class DiscontinuityMarkTest : public CallbackTest, public testing::WithParamInterface<MarkCase> {};

TEST_P(DiscontinuityMarkTest, WrittenOnEveryDeliveredFrame)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    std::vector<HRESULT> answers;
    for (const MarkFrame& frame : GetParam().frames) answers.push_back(frame.answer);
    pCallback->SetAnswers(answers);
    Bind(pCallback->Unknown());

    // Created once, outside the loop, so an attribute written for one frame is still there when
    // the next is delivered into the same sample.
    ComPtr<IMFSample> pRecycled = MakeEmptySample(kFrameBytes);
    for (size_t n = 0; n < GetParam().frames.size(); ++n)
    {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const MarkFrame& frame = GetParam().frames[n];
        // Input must be accepted after every kind of outcome, so a frame that failed with
        // MF_E_BUFFERTOOSMALL may not stay behind and block the next one.
        ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(kFrameBytes, 1)).Get(), 0));
        ComPtr<IMFSample> pShort = MakeEmptySample(frame.cbOutput);
        ASSERT_EQ(frame.hr, PullFrame(m_pTransform.Get(), frame.cbOutput == kFrameBytes ? pRecycled.Get() : pShort.Get()));
        if (frame.hr != S_OK) continue;
        // Starts as neither 0 nor 1, and the read itself must succeed. Removing the attribute from
        // an unmarked frame would therefore fail the test: it has to be written as 0.
        UINT32 mark = 0xCDCDCDCD;
        ASSERT_EQ(S_OK, pRecycled->GetUINT32(MFSampleExtension_Discontinuity, &mark));
        EXPECT_EQ(frame.mark, mark);
    }
}

// kShort lacks just one pixel of four bytes, the smallest shortfall in whole pixels.
const DWORD kFull = CallbackTest::kFrameBytes, kShort = CallbackTest::kFrameBytes - 4;

// In FailedDeliveryKeepsTheMark the drop leaves a mark pending, frame 1 fails on the short buffer
// and does not use it up, frame 2 delivers it as 1, and frame 3 is back to 0.
const MarkCase kMarks[] = {
    { "RecycledSampleLosesTheOldMark",
      { { OK, kFull, S_OK, 0 }, { DROP, kFull, DROPPED, 0 }, { OK, kFull, S_OK, 1 }, { OK, kFull, S_OK, 0 },
        { LAST, kFull, S_OK, 0 } } },
    { "FailedDeliveryKeepsTheMark",
      { { DROP, kFull, DROPPED, 0 }, { OK, kShort, MF_E_BUFFERTOOSMALL, 0 }, { LAST, kFull, S_OK, 1 },
        { OK, kFull, S_OK, 0 } } },
    { "OtherSuccessCarriesTheMark", { { DROP, kFull, DROPPED, 0 }, { 2, kFull, S_OK, 1 }, { OK, kFull, S_OK, 0 } } },
};

INSTANTIATE_TEST_SUITE_P(Marks, DiscontinuityMarkTest, testing::ValuesIn(kMarks),
                         [](const testing::TestParamInfo<MarkCase>& info) { return info.param.name; });

TEST_F(CallbackTest, FrameDescriptionFollowsTheOutputType)
{
    // The two orders differ on purpose: bTopDown can be 1 only if the description is taken from
    // the output type, not the input type.
    Negotiate(RowOrder::BottomUp, RowOrder::TopDown);
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    Bind(pCallback->Unknown());
    ASSERT_EQ(S_OK, RunFrame(1).hr);
    const CallRecord seen = pCallback->Calls().at(0);
    EXPECT_EQ(static_cast<LONG>(kWidth), seen.lWidth);
    EXPECT_EQ(static_cast<LONG>(kHeight), seen.lHeight);
    EXPECT_EQ(32, seen.lBitCount);
    EXPECT_EQ(static_cast<LONG>(kFrameBytes), seen.lSize);
    EXPECT_EQ(1, seen.bTopDown);
}

// Rows in the opposite order are flipped before the callback sees them, and
// the flipped image goes on.
TEST_F(CallbackTest, OppositeRowOrdersAreFlippedBeforeTheCallback)
{
    Negotiate(RowOrder::BottomUp, RowOrder::TopDown);
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    Bind(pCallback->Unknown());

    const std::vector<BYTE> input = PatternBytes(kFrameBytes, 5);
    // The second argument is the length of a row in bytes: four for each pixel, with no padding.
    const std::vector<BYTE> flipped = FlippedRows(input, kWidth * 4);

    FrameResult result = RunFrame(input);
    ASSERT_EQ(S_OK, result.hr);
    EXPECT_EQ(flipped, pCallback->Calls().at(0).pixels);
    EXPECT_EQ(flipped, result.pixels);
}

// The host gets the row order of the type it asked for, callback or not.
TEST_F(CallbackTest, WithoutACallbackTheRowsStillTakeTheOutputsOrder)
{
    Negotiate(RowOrder::TopDown, RowOrder::BottomUp);
    FrameResult result = RunFrame(6);
    ASSERT_EQ(S_OK, result.hr);
    EXPECT_EQ(FlippedRows(PatternBytes(kFrameBytes, 6), kWidth * 4), result.pixels);
}

TEST_F(CallbackTest, BothInterfacesMeansTheFirst)
{
    // Pointer size tells the two builds apart at run time, so the test is compiled in both and
    // skipped in the 64-bit one.
    if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit process takes the second form first (BindingFormTest)";
    Negotiate();
    // One object is reached through the first form and the other through the second, which gives
    // an address from each to compare.
    ComPtr<TestCallback> pBoth = TestCallback::Create(TestCallback::Exposes::Both);
    ComPtr<TestCallback> pSecond = TestCallback::Create(TestCallback::Exposes::Callback2);
    Bind(pBoth->Unknown());
    ASSERT_EQ(S_OK, RunFrame(1).hr);
    Bind(pSecond->Unknown());
    ASSERT_EQ(S_OK, RunFrame(2).hr);

    // The 32-bit form carries the address as is, the 64-bit form sign-extended.
    const LONGLONG address32 = pBoth->Calls().at(0).pData;
    const LONGLONG address64 = pSecond->Calls().at(0).pData;
    EXPECT_GE(address32, LONG_MIN);
    EXPECT_LE(address32, LONG_MAX);
    // Casting to LONG and back changes nothing only if the upper 32 bits repeat bit 31. An address
    // of 0x80001000 must arrive as 0xFFFFFFFF80001000; zero-extended, it would fail here.
    EXPECT_EQ(static_cast<LONGLONG>(static_cast<LONG>(address64)), address64);
}

// Which form a bound object is called through in either architecture, and
// that the frame it sees and draws into is the one that goes on.
struct BindingCase
{
    const char* name;
    TestCallback::Exposes exposes;
    // 1 and 2 name the form as the call record's nInterface reports it.
    int nInterface32;  // 0: not called
    int nInterface64;
};

class BindingFormTest : public CallbackTest, public testing::WithParamInterface<BindingCase> {};

TEST_P(BindingFormTest, TheFormTheBuildPrefersSeesAndDrawsTheFrame)
{
    const BindingCase& c = GetParam();
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create(c.exposes);
    pCallback->DrawIntoFrames(true);
    Bind(pCallback->Unknown());
    // Serves first as the input and the expected view of the callback, then, with the drawing
    // added below, as the expected output.
    std::vector<BYTE> pixels = PatternBytes(kFrameBytes, 3);
    const FrameResult result = RunFrame(pixels);
    ASSERT_EQ(S_OK, result.hr);

    const int nInterface = sizeof(void*) == 4 ? c.nInterface32 : c.nInterface64;
    const std::vector<CallRecord> calls = pCallback->Calls();
    // An object with neither form is no error: the frame goes on with its pixels unchanged.
    if (nInterface == 0)
    {
        EXPECT_EQ(0u, calls.size());
        EXPECT_EQ(pixels, result.pixels);
        return;
    }
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(nInterface, calls[0].nInterface);
    EXPECT_EQ(pixels, calls[0].pixels);
    // A 64-bit process hands the 32-bit form only addresses below 2 GB.
    if (nInterface == 1 && sizeof(void*) == 8)
    {
        // A sign-extended address from 2 GB upwards would be negative, so both bounds are needed
        // to show that LONG holds the address without loss.
        EXPECT_GT(calls[0].pData, 0);
        EXPECT_LE(calls[0].pData, LONG_MAX);
    }
    // The single call has index 0, so its drawing is 0xA0 over the first four bytes.
    std::memset(pixels.data(), 0xA0, 4);
    EXPECT_EQ(pixels, result.pixels);
}

const BindingCase kBindings[] = {
    { "Both", TestCallback::Exposes::Both, 1, 2 },
    { "OnlyTheFirst", TestCallback::Exposes::Callback, 1, 1 },
    { "OnlyTheSecond", TestCallback::Exposes::Callback2, 2, 2 },
    { "Neither", TestCallback::Exposes::Neither, 0, 0 },
};

INSTANTIATE_TEST_SUITE_P(Forms, BindingFormTest, testing::ValuesIn(kBindings),
                         [](const testing::TestParamInfo<BindingCase>& info) { return info.param.name; });

// The position during and after a frame, on the internal object.
TEST(CallbackPosition, PreviousFrameDuringTheCallThisFrameAfter)
{
    // A plain pointer to the object behind pTransform, used only while pTransform is in scope.
    CMFTCallback* pObject = nullptr;
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform(&pObject);
    ASSERT_TRUE(pTransform);
    ASSERT_EQ(S_OK, pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, 4, 4).Get(), 0));
    ASSERT_EQ(S_OK, pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, 4, 4).Get(), 0));

    std::vector<LONGLONG> seen;
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    // The hook runs inside the callback, before the frame is finished, so it records the position
    // the application would read at that moment.
    pCallback->SetHook([&](size_t) { seen.push_back(pObject->Position()); });
    ComPtr<IMFAttributes> pStore;
    ASSERT_EQ(S_OK, pTransform->GetAttributes(pStore.put()));
    pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0);
    pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown());

    // Sample times count units of 100 nanoseconds, so these are 0.5 s and 0.5333333 s. The 4 by 4
    // RGB32 frames take 64 bytes each.
    for (LONGLONG time : { 5000000ll, 5333333ll })
    {
        ComPtr<IMFSample> pIn = MakeSample(PatternBytes(64, 1));
        pIn->SetSampleTime(time);
        ASSERT_EQ(S_OK, PushFrame(pTransform.Get(), pIn.Get(), MakeEmptySample(64).Get()));
        EXPECT_EQ(time, pObject->Position());
    }
    // The first call finds 0 because no frame came before it. The second finds the first frame's
    // time, not its own.
    EXPECT_EQ((std::vector<LONGLONG>{ 0, 5000000 }), seen);
    // At 30 frames a second 0.5333333 s is 15.999999 frames, so cutting off the fraction would
    // give 15.
    EXPECT_EQ(16, pObject->PositionFrames());
    EXPECT_DOUBLE_EQ(0.5333333, pObject->PositionSeconds());

    // The middle values sit on either side of half a frame, about 166666.67 units: 166666 is
    // 0.499998 of a frame and gives 0, while 166667 is 0.500001 and gives 1.
    struct { LONGLONG position; LONG frame; } frames[] = { { 5000000, 15 }, { 166666, 0 }, { 166667, 1 }, { 0, 0 } };
    for (const auto& f : frames)
    {
        // Sets the position directly, so these values are checked without pushing a frame for
        // each.
        pObject->SetPositionBase(f.position, f.position, 1.0);
        EXPECT_EQ(f.frame, pObject->PositionFrames()) << f.position;
    }
}
}
