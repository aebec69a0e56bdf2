// The sample pipeline: ProcessInput, ProcessOutput, times and copies.
#include "transform/TransformFixture.h"
#include "support/FramePush.h"
#include "support/LinkedTransform.h"

#include <mfapi.h>

namespace
{
using PipelineTest = TransformTest;

const UINT32 kWidth = 320, kHeight = 240;
// A 320-pixel RGB24 row is 320 * 3 = 960 bytes, already a multiple of four, so the frame is 960 *
// 240 = 230400 bytes with no row padding.
const UINT32 kRgb24Frame = 960 * 240;

// Each buffer is a mere 64 bytes, far below a frame. The refusals expected for 0 and 2 buffers
// therefore have to come from the buffer count, before the size of the data matters.
ComPtr<IMFSample> MakeSampleWithBuffers(DWORD cBuffers)
{
    ComPtr<IMFSample> pSample;
    MFCreateSample(pSample.put());
    for (DWORD i = 0; i < cBuffers; ++i)
    {
        ComPtr<IMFMediaBuffer> pBuffer;
        MFCreateMemoryBuffer(64, pBuffer.put());
        pSample->AddBuffer(pBuffer.Get());
    }
    return pSample;
}

TEST_F(PipelineTest, ProcessInputRefusals)
{
    ComPtr<IMFSample> pSample = MakeSample(PatternBytes(kRgb24Frame, 1));
    // No types are set yet, so these two answers also fix the order of the checks: a null sample
    // and nonzero flags are reported ahead of the missing types.
    EXPECT_EQ(E_POINTER, m_pTransform->ProcessInput(0, nullptr, 0));
    EXPECT_EQ(E_INVALIDARG, m_pTransform->ProcessInput(0, pSample.Get(), 1));
    EXPECT_EQ(MF_E_NOTACCEPTING, m_pTransform->ProcessInput(0, pSample.Get(), 0));  // no types

    Negotiate(MFVideoFormat_RGB24, kWidth, kHeight);
    EXPECT_EQ(E_FAIL, m_pTransform->ProcessInput(0, MakeSampleWithBuffers(0).Get(), 0));
    EXPECT_EQ(MF_E_SAMPLE_HAS_TOO_MANY_BUFFERS, m_pTransform->ProcessInput(0, MakeSampleWithBuffers(2).Get(), 0));
    // A refused sample must not be kept. The status flags stay 0, and the good sample below is
    // still accepted.
    DWORD status = 0;
    ASSERT_EQ(S_OK, m_pTransform->GetOutputStatus(&status));
    EXPECT_EQ(0u, status);

    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, pSample.Get(), 0));
    // The refused frame uses seed 2 and the held one seed 1, so the byte comparison below can tell
    // which of them came out.
    EXPECT_EQ(MF_E_NOTACCEPTING, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(kRgb24Frame, 2)).Get(), 0));

    // The first sample is still the one delivered.
    ComPtr<IMFSample> pOut = MakeEmptySample(kRgb24Frame);
    ASSERT_EQ(S_OK, Deliver(pOut.Get()));
    EXPECT_EQ(PatternBytes(kRgb24Frame, 1), SampleBytes(pOut.Get()));
}

// Each refused call must return before it consumes the input. The proof is the last call: it gets
// S_OK only if the sample survived all five refusals.
TEST_F(PipelineTest, ProcessOutputArgumentsLeaveTheSampleHeld)
{
    Negotiate(MFVideoFormat_RGB24, kWidth, kHeight);
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(kRgb24Frame, 1)).Get(), 0));

    ComPtr<IMFSample> pOut = MakeEmptySample(kRgb24Frame);
    // Two entries, so that the call with a count of 2 has real memory behind it; the other calls
    // use the first entry alone.
    MFT_OUTPUT_DATA_BUFFER buffers[2] = {};
    buffers[0].pSample = pOut.Get();
    DWORD status = 0;
    EXPECT_EQ(E_INVALIDARG, m_pTransform->ProcessOutput(1, 1, buffers, &status));
    EXPECT_EQ(E_POINTER, m_pTransform->ProcessOutput(0, 1, nullptr, &status));
    EXPECT_EQ(E_POINTER, m_pTransform->ProcessOutput(0, 1, buffers, nullptr));
    EXPECT_EQ(E_INVALIDARG, m_pTransform->ProcessOutput(0, 2, buffers, &status));
    // The caller has to supply the output sample: an entry with a null pSample is refused, not
    // filled in by the transform.
    MFT_OUTPUT_DATA_BUFFER noSample = {};
    EXPECT_EQ(E_INVALIDARG, m_pTransform->ProcessOutput(0, 1, &noSample, &status));

    EXPECT_EQ(S_OK, m_pTransform->ProcessOutput(0, 1, buffers, &status));
}

TEST_F(PipelineTest, NothingHeldLeavesTheOutputUntouched)
{
    Negotiate(MFVideoFormat_RGB24, kWidth, kHeight);
    ComPtr<IMFSample> pOut = MakeSample(PatternBytes(16, 9), kRgb24Frame);
    MFT_OUTPUT_DATA_BUFFER buffer = {};
    buffer.pSample = pOut.Get();
    // Nonzero markers here and in status, because a call that cleared either field to 0 would go
    // unnoticed if they started at 0.
    buffer.dwStatus = 0xCD;
    DWORD status = 0xCDCD;
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, m_pTransform->ProcessOutput(0, 1, &buffer, &status));
    EXPECT_EQ(0xCDu, buffer.dwStatus);
    EXPECT_EQ(0xCDCDu, status);
    EXPECT_EQ(PatternBytes(16, 9), SampleBytes(pOut.Get()));

    // A flush in between drops the held sample.
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(kRgb24Frame, 1)).Get(), 0));
    ASSERT_EQ(S_OK, m_pTransform->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0));
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, Deliver(pOut.Get()));
}

struct PassThroughCase
{
    // Used as the suffix of the test's name, so within a suite it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    const GUID* pSubtype;
    UINT32 width;
    UINT32 height;
};

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second testing::Test base beside the one from TransformTest.
class PassThroughTest : public TransformTest, public testing::WithParamInterface<PassThroughCase> {};

TEST_P(PassThroughTest, PixelsPassUnchanged)
{
    const PassThroughCase& c = GetParam();
    Negotiate(*c.pSubtype, c.width, c.height);
    const UINT32 cbFrame = DibImageSize(*c.pSubtype, c.width, c.height);

    // Three frames go through one transform with a different seed each, so a frame left over from
    // the previous round fails the comparison, as does an input slot that is not freed by
    // delivery.
    for (BYTE seed = 1; seed <= 3; ++seed)
    {
        ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(cbFrame, seed)).Get(), 0));
        ComPtr<IMFSample> pOut = MakeEmptySample(cbFrame);
        // Starts nonzero so that the 0 checked below must have been written during delivery.
        DWORD bufferStatus = 0xCD;
        ASSERT_EQ(S_OK, Deliver(pOut.Get(), &bufferStatus));
        EXPECT_EQ(0u, bufferStatus);
        EXPECT_EQ(PatternBytes(cbFrame, seed), SampleBytes(pOut.Get())) << "frame " << int(seed);
    }
}

// DIB rows are padded to four bytes, and the narrow sizes exercise this: 321 RGB24 pixels are 963
// bytes but take 964, 3 RGB8 pixels take 4, and 5 RGB555 pixels are 10 bytes but take 12.
const PassThroughCase kPassThrough[] = {
    { "Rgb32", &MFVideoFormat_RGB32, 64, 48 },
    { "Rgb24_OddWidth", &MFVideoFormat_RGB24, 321, 7 },
    { "Rgb8_OddWidth", &MFVideoFormat_RGB8, 3, 5 },
    { "Rgb555", &MFVideoFormat_RGB555, 5, 3 },
};

INSTANTIATE_TEST_SUITE_P(Subtypes, PassThroughTest, testing::ValuesIn(kPassThrough),
                         [](const testing::TestParamInfo<PassThroughCase>& info) { return info.param.name; });

TEST_F(PipelineTest, OutputLengthIsTheFrameLength)
{
    Negotiate(MFVideoFormat_RGB24, kWidth, kHeight);
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(kRgb24Frame, 1)).Get(), 0));
    // With 4096 spare bytes the capacity is 234496, so a length taken from the buffer instead of
    // the frame would differ from 230400.
    ComPtr<IMFSample> pOut = MakeEmptySample(kRgb24Frame + 4096);
    ASSERT_EQ(S_OK, Deliver(pOut.Get()));
    DWORD cbTotal = 0;
    ASSERT_EQ(S_OK, pOut->GetTotalLength(&cbTotal));
    EXPECT_EQ(230400u, cbTotal);
}

// Times, durations and the position base, on the internal object.
struct TimeCase
{
    const char* name;
    // These two say whether the property is set on the input at all; when false, the matching
    // value below is not used.
    bool bTime;
    bool bDuration;
    LONGLONG time;
    LONGLONG duration;
    // Equals the sample's time, or 0 when the sample has none.
    LONGLONG expectedPosition;
};

class TimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeTest, TimesCarryOverAndSetThePosition)
{
    const TimeCase& c = GetParam();
    CMFTCallback* pObject = nullptr;
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform(&pObject);
    ASSERT_TRUE(pTransform);
    ASSERT_EQ(S_OK, pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, 8, 8).Get(), 0));
    ASSERT_EQ(S_OK, pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, 8, 8).Get(), 0));

    // A nonzero base beforehand, so that the cases expecting position 0 show that the frame
    // replaced it.
    pObject->SetPositionBase(999, 1000, 1.0);
    ComPtr<IMFSample> pIn = MakeSample(PatternBytes(256, 1));
    if (c.bTime) pIn->SetSampleTime(c.time);
    if (c.bDuration) pIn->SetSampleDuration(c.duration);
    ASSERT_EQ(S_OK, pTransform->ProcessInput(0, pIn.Get(), 0));

    ComPtr<IMFSample> pOut = MakeEmptySample(256);
    ASSERT_EQ(S_OK, PullFrame(pTransform.Get(), pOut.Get()));

    LONGLONG value = 0;
    // A missing time must stay missing on the output: GetSampleTime has to fail there, not succeed
    // with 0.
    EXPECT_EQ(c.bTime, SUCCEEDED(pOut->GetSampleTime(&value)));
    if (c.bTime) { EXPECT_EQ(c.time, value); }
    EXPECT_EQ(c.bDuration, SUCCEEDED(pOut->GetSampleDuration(&value)));
    if (c.bDuration) { EXPECT_EQ(c.duration, value); }
    EXPECT_EQ(c.expectedPosition, pObject->Position());

    // End of stream returns the position to 0, which shows in the cases with a time, such as 500
    // before and 0 after.
    ASSERT_EQ(S_OK, pTransform->ProcessMessage(MFT_MESSAGE_NOTIFY_END_OF_STREAM, 0));
    EXPECT_EQ(0, pObject->Position());
}

// LargeTime is beyond 32 bits, so a time cut to a DWORD anywhere on the way would fail it.
const TimeCase kTimes[] = {
    { "TimeAndDuration", true, true, 500, 40, 500 },
    { "NoTime", false, true, 0, 40, 0 },
    { "NoDuration", true, false, 700, 0, 700 },
    { "Neither", false, false, 0, 0, 0 },
    { "LargeTime", true, true, 5000000000000ll, 333333, 5000000000000ll },
};

INSTANTIATE_TEST_SUITE_P(Samples, TimeTest, testing::ValuesIn(kTimes),
                         [](const testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

TEST_F(PipelineTest, FormatChangeHoldsTheSampleUntilTheOutputTypeIsSetAgain)
{
    CMFTCallback* pObject = nullptr;
    // Replaces the transform SetUp made, so that Negotiate and Deliver work on the same object
    // that pObject reaches.
    m_pTransform = CreateLinkedTransform(&pObject);
    ASSERT_TRUE(m_pTransform);
    // Only an 8-bit output asks for a format change (a new palette).
    Negotiate(MFVideoFormat_RGB8, 8, 8);
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(64, 4)).Get(), 0));
    pObject->RaiseFormatChange(1);

    ComPtr<IMFSample> pOut = MakeEmptySample(64);
    // Asked twice because the answer must repeat: reporting the change neither ends it nor
    // consumes the sample.
    for (int i = 0; i < 2; ++i)
    {
        MFT_OUTPUT_DATA_BUFFER buffer = {};
        buffer.pSample = pOut.Get();
        // A bit set beforehand must survive. The format change flag, 0x100, is added to it, giving
        // 0x101, while the call's own status stays untouched.
        buffer.dwStatus = 0x1;
        DWORD status = 0xCD;
        EXPECT_EQ(MF_E_TRANSFORM_STREAM_CHANGE, m_pTransform->ProcessOutput(0, 1, &buffer, &status));
        EXPECT_EQ(0x101u, buffer.dwStatus);
        EXPECT_EQ(0xCDu, status);
    }
    // The host may set the output type with the sample waiting; a test-only
    // set does not end the change, a real one does.
    ComPtr<IMFMediaType> pType;
    ASSERT_EQ(S_OK, m_pTransform->GetOutputAvailableType(0, 0, pType.put()));
    ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, pType.Get(), MFT_SET_TYPE_TEST_ONLY));
    EXPECT_EQ(MF_E_TRANSFORM_STREAM_CHANGE, Deliver(pOut.Get()));
    ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, pType.Get(), 0));
    ASSERT_EQ(S_OK, Deliver(pOut.Get()));
    EXPECT_EQ(PatternBytes(64, 4), SampleBytes(pOut.Get()));
    // Without a pending change the held sample blocks a new type again.
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(64, 5)).Get(), 0));
    EXPECT_EQ(MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING, m_pTransform->SetOutputType(0, pType.Get(), 0));
}

// No copy runs past a buffer: a buffer shorter than the frame fails the frame
// and the input is consumed.
struct ShortBufferCase
{
    const char* name;
    DWORD cbInput;
    DWORD cbOutput;
};

class ShortBufferTest : public TransformTest, public testing::WithParamInterface<ShortBufferCase> {};

// The short input is still accepted by ProcessInput; the failure appears when the frame is pulled.
// The second pull then asks for more input, so a host cannot retry the same frame with a larger
// buffer.
TEST_P(ShortBufferTest, FailsTheFrameAndConsumesTheInput)
{
    const ShortBufferCase& c = GetParam();
    Negotiate(MFVideoFormat_RGB24, kWidth, kHeight);
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(c.cbInput, 1)).Get(), 0));
    ComPtr<IMFSample> pOut = MakeEmptySample(c.cbOutput);
    EXPECT_EQ(MF_E_BUFFERTOOSMALL, Deliver(pOut.Get()));
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, Deliver(pOut.Get()));
}

// The output is one byte short, 230399 of 230400, to catch an off-by-one check; the input lacks
// exactly one 960-byte row.
const ShortBufferCase kShortBuffers[] = {
    { "OutputShort", kRgb24Frame, kRgb24Frame - 1 },
    { "InputShort", kRgb24Frame - 960, kRgb24Frame },
};

INSTANTIATE_TEST_SUITE_P(Buffers, ShortBufferTest, testing::ValuesIn(kShortBuffers),
                         [](const testing::TestParamInfo<ShortBufferCase>& info) { return info.param.name; });

// Clearing the input type is allowed while a sample is held and does not drop it. The first pull
// reports the missing type and consumes the sample; the second asks for input although the types
// are still missing, so the check for a held sample comes first.
TEST_F(PipelineTest, ClearedTypesFailTheHeldFrame)
{
    Negotiate(MFVideoFormat_RGB24, kWidth, kHeight);
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(kRgb24Frame, 1)).Get(), 0));
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, nullptr, 0));
    ComPtr<IMFSample> pOut = MakeEmptySample(kRgb24Frame);
    EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, Deliver(pOut.Get()));
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, Deliver(pOut.Get()));
    EXPECT_EQ(MF_E_NOTACCEPTING, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(kRgb24Frame, 1)).Get(), 0));
}

TEST_F(PipelineTest, NewInputSizeGetsANewWorkingBuffer)
{
    Negotiate(MFVideoFormat_RGB32, 8, 8);
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(256, 1)).Get(), 0));
    ComPtr<IMFSample> pSmall = MakeEmptySample(256);
    // The small frame has to be delivered before the next Negotiate, since a held sample would
    // block setting the output type.
    ASSERT_EQ(S_OK, Deliver(pSmall.Get()));

    // The frame grows from 256 to 16384 bytes. A working buffer kept from the first size could not
    // hold it, and the delivery or the comparison below would fail.
    Negotiate(MFVideoFormat_RGB32, 64, 64);
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(64 * 64 * 4, 2)).Get(), 0));
    ComPtr<IMFSample> pLarge = MakeEmptySample(64 * 64 * 4);
    ASSERT_EQ(S_OK, Deliver(pLarge.Get()));
    EXPECT_EQ(PatternBytes(64 * 64 * 4, 2), SampleBytes(pLarge.Get()));
}
}
