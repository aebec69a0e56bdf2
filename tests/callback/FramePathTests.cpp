// The frame path as the host and the application see it: which pixels reach
// the host's output buffer, in which row order, what the callback finds in its
// buffer, and that a buffer a late call still holds never carries a later frame.
#include "callback/CallbackFixture.h"
#include "support/OwnerThread.h"

#include <cstring>

namespace
{
const HRESULT OK = VDCALBK_ERR_OK, DROP = VDCALBK_ERR_DROP, LAST = VDCALBK_ERR_DELIVERLASTFRAME;
const BYTE kUntouched = 0xCD;
const DWORD kUntouchedLength = 7;

// The input of frame n carries the pattern of seed n + 1.
std::vector<BYTE> Input(size_t n)
{
    return PatternBytes(CallbackTest::kFrameBytes, static_cast<BYTE>(n + 1));
}

// What TestCallback draws into call n: 0xA0 + n over the first 4 bytes.
std::vector<BYTE> WithDrawing(std::vector<BYTE> bytes, size_t nCall)
{
    std::memset(bytes.data(), 0xA0 + static_cast<int>(nCall), 4);
    return bytes;
}

class FramePathTest : public CallbackTest
{
protected:
    // The whole buffer, whatever its current length says.
    static std::vector<BYTE> BufferBytes(IMFMediaBuffer* pBuffer)
    {
        BYTE* pData = nullptr;
        DWORD cbMax = 0;
        if (FAILED(pBuffer->Lock(&pData, &cbMax, nullptr))) return {};
        std::vector<BYTE> bytes(pData, pData + cbMax);
        pBuffer->Unlock();
        return bytes;
    }

    // One frame into an output buffer that starts filled with kUntouched and
    // with a current length of kUntouchedLength, so that a frame that does
    // not reach it shows.
    FrameResult RunFrameIntoPrefilled(const std::vector<BYTE>& input, DWORD* pcbLength)
    {
        FrameResult result;
        result.hr = m_pTransform->ProcessInput(0, MakeSample(input).Get(), 0);
        if (FAILED(result.hr)) return result;
        ComPtr<IMFSample> pOut = MakeSample(std::vector<BYTE>(kFrameBytes, kUntouched));
        ComPtr<IMFMediaBuffer> pBuffer;
        pOut->GetBufferByIndex(0, pBuffer.put());
        pBuffer->SetCurrentLength(kUntouchedLength);
        result.hr = PullFrame(m_pTransform.Get(), pOut.Get());
        result.pixels = BufferBytes(pBuffer.Get());
        pBuffer->GetCurrentLength(pcbLength);
        return result;
    }
};

// Rows in opposite orders reach the host in the output's order, with or
// without a callback; the callback sees them in that order too, and so does
// a repeat of the frame it kept.
struct FlipCase
{
    const char* name;
    RowOrder input;
    RowOrder output;
    std::vector<HRESULT> answers;  // none: no callback bound
};

class FlipPathTest : public FramePathTest, public testing::WithParamInterface<FlipCase> {};

TEST_P(FlipPathTest, HostAndCallbackSeeTheOutputsRowOrder)
{
    const FlipCase& c = GetParam();
    Negotiate(c.input, c.output);
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    const bool bBound = !c.answers.empty();
    if (bBound)
    {
        pCallback->SetAnswers(c.answers);
        pCallback->DrawIntoFrames(true);
        Bind(pCallback->Unknown());
    }

    const size_t frames = bBound ? c.answers.size() : 2;
    const bool bFlipped = c.input != c.output;
    auto ordered = [&](size_t n) { return bFlipped ? FlippedRows(Input(n), kWidth * 4) : Input(n); };
    size_t nKept = 0;
    for (size_t n = 0; n < frames; ++n)
    {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        FrameResult result = RunFrame(Input(n));
        ASSERT_EQ(S_OK, result.hr);
        if (!bBound)
        {
            EXPECT_EQ(ordered(n), result.pixels);
            continue;
        }
        const CallRecord seen = pCallback->Calls().at(n);
        EXPECT_EQ(ordered(n), seen.pixels);
        EXPECT_EQ(c.output == RowOrder::TopDown ? 1 : 0, seen.bTopDown);
        if (c.answers[n] == OK) nKept = n;
        EXPECT_EQ(WithDrawing(ordered(nKept), nKept), result.pixels);
    }
}

const FlipCase kFlipCases[] = {
    { "NoCallbackBottomUpToTopDown", RowOrder::BottomUp, RowOrder::TopDown, {} },
    { "NoCallbackTopDownToBottomUp", RowOrder::TopDown, RowOrder::BottomUp, {} },
    { "NoCallbackSameOrder", RowOrder::TopDown, RowOrder::TopDown, {} },
    { "KeepBottomUpToTopDown", RowOrder::BottomUp, RowOrder::TopDown, { OK, OK } },
    { "KeepTopDownToBottomUp", RowOrder::TopDown, RowOrder::BottomUp, { OK, OK } },
    { "RepeatBottomUpToTopDown", RowOrder::BottomUp, RowOrder::TopDown, { OK, LAST, LAST } },
    { "RepeatTopDownToBottomUp", RowOrder::TopDown, RowOrder::BottomUp, { OK, LAST, LAST } },
    { "RepeatSameOrder", RowOrder::BottomUp, RowOrder::BottomUp, { OK, LAST, OK, LAST } },
};

INSTANTIATE_TEST_SUITE_P(RowOrders, FlipPathTest, testing::ValuesIn(kFlipCases),
                         [](const testing::TestParamInfo<FlipCase>& info) { return info.param.name; });

// A frame that does not go on touches nothing of the host's: not its bytes,
// not its length.
struct DropCase
{
    const char* name;
    RowOrder output;
};

class DropPathTest : public FramePathTest, public testing::WithParamInterface<DropCase> {};

TEST_P(DropPathTest, DroppedFrameLeavesTheHostsBufferAsItWas)
{
    Negotiate(RowOrder::BottomUp, GetParam().output);
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    pCallback->SetAnswers({ OK, DROP, DROP });
    pCallback->DrawIntoFrames(true);
    Bind(pCallback->Unknown());

    DWORD cbLength = 0;
    ASSERT_EQ(S_OK, RunFrameIntoPrefilled(Input(0), &cbLength).hr);
    for (size_t n = 1; n < 3; ++n)
    {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        FrameResult result = RunFrameIntoPrefilled(Input(n), &cbLength);
        ASSERT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, result.hr);
        EXPECT_EQ(std::vector<BYTE>(kFrameBytes, kUntouched), result.pixels);
        EXPECT_EQ(kUntouchedLength, cbLength);
    }
}

const DropCase kDropCases[] = {
    { "SameRowOrder", RowOrder::BottomUp },
    { "OppositeRowOrder", RowOrder::TopDown },
};

INSTANTIATE_TEST_SUITE_P(Drops, DropPathTest, testing::ValuesIn(kDropCases),
                         [](const testing::TestParamInfo<DropCase>& info) { return info.param.name; });

// A new output type has no frame kept for it yet, while the same input type
// set again keeps it; a new size gets buffers of its own size, and the
// rotation goes on with them.
struct TypeChangeCase
{
    const char* name;
    bool bInput;          // set the input type again, with this size
    bool bOutput;         // set the output type again, with this size
    UINT32 width, height;
    bool bRepeatIsZeros;  // the first repeat after the change
};

class TypeChangeTest : public FramePathTest, public testing::WithParamInterface<TypeChangeCase> {};

TEST_P(TypeChangeTest, LastFrameAndBuffersFollowTheTypes)
{
    const TypeChangeCase& c = GetParam();
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    pCallback->SetAnswers({ OK, LAST, OK, LAST });
    Bind(pCallback->Unknown());
    ASSERT_EQ(S_OK, RunFrame(Input(0)).hr);

    ComPtr<IMFMediaType> pType = MakeVideoType(MFVideoFormat_RGB32, c.width, c.height);
    EXPECT_EQ(S_OK, c.bInput ? m_pTransform->SetInputType(0, pType.Get(), 0) : S_OK);
    EXPECT_EQ(S_OK, c.bOutput ? m_pTransform->SetOutputType(0, pType.Get(), 0) : S_OK);

    const size_t cbFrame = static_cast<size_t>(c.width) * c.height * 4;
    const std::vector<BYTE> input = PatternBytes(cbFrame, 9);
    FrameResult repeated = RunFrame(input);
    ASSERT_EQ(S_OK, repeated.hr);
    if (c.bRepeatIsZeros) EXPECT_EQ(std::vector<BYTE>(cbFrame, 0), repeated.pixels);
    else EXPECT_EQ(Input(0), repeated.pixels);

    FrameResult kept = RunFrame(input);
    ASSERT_EQ(S_OK, kept.hr);
    EXPECT_EQ(input, kept.pixels);
    EXPECT_EQ(input, pCallback->Calls().at(2).pixels);
    FrameResult again = RunFrame(PatternBytes(cbFrame, 11));
    ASSERT_EQ(S_OK, again.hr);
    EXPECT_EQ(input, again.pixels);
}

const TypeChangeCase kTypeChanges[] = {
    { "SameOutputTypeAgain", false, true, CallbackTest::kWidth, CallbackTest::kHeight, true },
    { "SameInputTypeAgain", true, false, CallbackTest::kWidth, CallbackTest::kHeight, false },
    { "LargerInputAndOutput", true, true, 16, 8, true },
    { "SmallerInputAndOutput", true, true, 4, 2, true },
};

INSTANTIATE_TEST_SUITE_P(Types, TypeChangeTest, testing::ValuesIn(kTypeChanges),
                         [](const testing::TestParamInfo<TypeChangeCase>& info) { return info.param.name; });

// A hand-off that outlived its wait writes over its whole buffer after a
// later frame was kept by another object: the kept frame, its repeats and the
// frames after it never show those writes.
TEST_F(FramePathTest, LateCallsWritesNeverReachALaterFrame)
{
    Negotiate();
    OwnerThread owner;
    ComPtr<TestCallback> pLate = TestCallback::Create();
    pLate->CloseGate();
    pLate->FillFrames(0xEE);
    owner.Run([&] { Bind(pLate->Unknown(), true); });
    ASSERT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, RunFrame(Input(0)).hr);

    ComPtr<TestCallback> pNext = TestCallback::Create();
    pNext->SetAnswers({ OK, LAST, OK, LAST });
    pNext->DrawIntoFrames(true);
    Bind(pNext->Unknown(), false);
    FrameResult kept = RunFrame(Input(1));
    ASSERT_EQ(S_OK, kept.hr);

    pLate->OpenGate();
    ASSERT_TRUE(pLate->WaitForCall(5000));

    std::vector<FrameResult> later;
    for (size_t n = 2; n < 5; ++n) later.push_back(RunFrame(Input(n)));
    const std::vector<CallRecord> calls = pNext->Calls();
    ASSERT_EQ(4u, calls.size());

    EXPECT_EQ(WithDrawing(Input(1), 0), kept.pixels);
    const std::vector<BYTE> expected[] = { WithDrawing(Input(1), 0), WithDrawing(Input(3), 2),
                                           WithDrawing(Input(3), 2) };
    for (size_t i = 0; i < later.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "frame " << i + 2);
        ASSERT_EQ(S_OK, later[i].hr);
        EXPECT_EQ(expected[i], later[i].pixels);
        EXPECT_EQ(Input(i + 2), calls[i + 1].pixels);
    }
}
}
