// Stream model, status queries and messages.
#include "transform/TransformFixture.h"

#include <cstring>

namespace
{
using StreamModelTest = TransformTest;

TEST_F(StreamModelTest, OneInputAndOneOutputStream)
{
    DWORD inMin = 0, inMax = 0, outMin = 0, outMax = 0;
    ASSERT_EQ(S_OK, m_pTransform->GetStreamLimits(&inMin, &inMax, &outMin, &outMax));
    EXPECT_EQ(1u, inMin); EXPECT_EQ(1u, inMax); EXPECT_EQ(1u, outMin); EXPECT_EQ(1u, outMax);
    // One missing pointer out of four is enough for the call to be refused.
    EXPECT_EQ(E_POINTER, m_pTransform->GetStreamLimits(&inMin, nullptr, &outMin, &outMax));

    DWORD cIn = 0, cOut = 0;
    ASSERT_EQ(S_OK, m_pTransform->GetStreamCount(&cIn, &cOut));
    EXPECT_EQ(1u, cIn); EXPECT_EQ(1u, cOut);
    EXPECT_EQ(E_POINTER, m_pTransform->GetStreamCount(&cIn, nullptr));
}

// The same two variables are passed to all the calls that could write them and compared once at
// the end, so a write by any one of them would show. The pointer value 0x1 is only a marker and
// must not be dereferenced.
TEST_F(StreamModelTest, UnimplementedOperationsTouchNothing)
{
    DWORD id = 0xCDCDCDCD;
    IMFAttributes* pAttributes = reinterpret_cast<IMFAttributes*>(0x1);
    EXPECT_EQ(E_NOTIMPL, m_pTransform->GetStreamIDs(1, &id, 1, &id));
    EXPECT_EQ(E_NOTIMPL, m_pTransform->GetInputStreamAttributes(0, &pAttributes));
    EXPECT_EQ(E_NOTIMPL, m_pTransform->GetOutputStreamAttributes(0, &pAttributes));
    EXPECT_EQ(E_NOTIMPL, m_pTransform->DeleteInputStream(0));
    EXPECT_EQ(E_NOTIMPL, m_pTransform->AddInputStreams(1, &id));
    EXPECT_EQ(E_NOTIMPL, m_pTransform->SetOutputBounds(0, 100));
    EXPECT_EQ(E_NOTIMPL, m_pTransform->ProcessEvent(0, nullptr));
    EXPECT_EQ(0xCDCDCDCDu, id);
    EXPECT_EQ(reinterpret_cast<IMFAttributes*>(0x1), pAttributes);
}

TEST_F(StreamModelTest, StreamInfoBeforeAndAfterTypes)
{
    MFT_INPUT_STREAM_INFO in;
    MFT_OUTPUT_STREAM_INFO out;
    // Filled with 0xCD so that the zeros expected below must have been written by the call and
    // cannot be left over.
    std::memset(&in, 0xCD, sizeof(in));
    std::memset(&out, 0xCD, sizeof(out));
    ASSERT_EQ(S_OK, m_pTransform->GetInputStreamInfo(0, &in));
    EXPECT_EQ(0, in.hnsMaxLatency);
    EXPECT_EQ(3u, in.dwFlags);
    EXPECT_EQ(0u, in.cbSize);
    EXPECT_EQ(0u, in.cbMaxLookahead);
    EXPECT_EQ(0u, in.cbAlignment);
    ASSERT_EQ(S_OK, m_pTransform->GetOutputStreamInfo(0, &out));
    EXPECT_EQ(7u, out.dwFlags);
    EXPECT_EQ(0u, out.cbSize);
    EXPECT_EQ(0u, out.cbAlignment);

    // The output size follows the input type alone.
    ComPtr<IMFMediaType> pType = MakeVideoType(MFVideoFormat_RGB24, 320, 240);
    // The output type is set first on purpose: the output size stays 0 until the input type is
    // known. After that both sizes are 320 * 3 * 240 = 230400.
    ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, pType.Get(), 0));
    ASSERT_EQ(S_OK, m_pTransform->GetOutputStreamInfo(0, &out));
    EXPECT_EQ(0u, out.cbSize);
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, pType.Get(), 0));
    ASSERT_EQ(S_OK, m_pTransform->GetInputStreamInfo(0, &in));
    ASSERT_EQ(S_OK, m_pTransform->GetOutputStreamInfo(0, &out));
    EXPECT_EQ(230400u, in.cbSize);
    EXPECT_EQ(230400u, out.cbSize);
}

// No types are set here, so the stream number must be checked before the state of the transform.
// ProcessInput on stream 1 reports the bad stream, where stream 0 would answer MF_E_NOTACCEPTING.
TEST_F(StreamModelTest, StreamArgumentsAreChecked)
{
    MFT_INPUT_STREAM_INFO in;
    MFT_OUTPUT_STREAM_INFO out;
    DWORD flags = 0xCDCDCDCD;
    ComPtr<IMFMediaType> pType = MakeVideoType(MFVideoFormat_RGB32, 16, 16);
    IMFMediaType* pOutType = nullptr;

    EXPECT_EQ(E_POINTER, m_pTransform->GetInputStreamInfo(0, nullptr));
    EXPECT_EQ(E_POINTER, m_pTransform->GetOutputStreamInfo(0, nullptr));
    EXPECT_EQ(E_POINTER, m_pTransform->GetInputStatus(0, nullptr));
    EXPECT_EQ(E_POINTER, m_pTransform->GetOutputStatus(nullptr));

    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, m_pTransform->GetInputStreamInfo(1, &in));
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, m_pTransform->GetOutputStreamInfo(1, &out));
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, m_pTransform->GetInputStatus(1, &flags));
    // A refused query must leave the caller's variable as it was. The null check on pOutType at
    // the end does the same for the four calls that return a type.
    EXPECT_EQ(0xCDCDCDCDu, flags);
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, m_pTransform->GetInputAvailableType(1, 0, &pOutType));
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, m_pTransform->GetOutputAvailableType(1, 0, &pOutType));
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, m_pTransform->SetInputType(1, pType.Get(), 0));
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, m_pTransform->SetOutputType(1, pType.Get(), 0));
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, m_pTransform->GetInputCurrentType(1, &pOutType));
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, m_pTransform->GetOutputCurrentType(1, &pOutType));
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, m_pTransform->ProcessInput(1, MakeEmptySample(16).Get(), 0));
    EXPECT_EQ(nullptr, pOutType);
}

// The two statuses are opposites once types are set: input is accepted while nothing is held, and
// output is ready while a sample is. The sample is one full frame, 16 * 16 * 4 = 1024 bytes.
TEST_F(StreamModelTest, StatusFollowsTheHeldSample)
{
    Negotiate(MFVideoFormat_RGB32, 16, 16);
    DWORD in = 0, out = 0;
    ASSERT_EQ(S_OK, m_pTransform->GetInputStatus(0, &in));
    ASSERT_EQ(S_OK, m_pTransform->GetOutputStatus(&out));
    EXPECT_EQ(1u, in); EXPECT_EQ(0u, out);

    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(1024, 1)).Get(), 0));
    ASSERT_EQ(S_OK, m_pTransform->GetInputStatus(0, &in));
    ASSERT_EQ(S_OK, m_pTransform->GetOutputStatus(&out));
    EXPECT_EQ(0u, in); EXPECT_EQ(1u, out);
}

struct MessageCase
{
    const char* name;
    MFT_MESSAGE_TYPE message;
    HRESULT expected;
    // True if the held sample must be gone after the message.
    bool bReleasesSample;
};

class MessageTest : public TransformTest, public testing::WithParamInterface<MessageCase> {};

// Each message arrives while a sample is held. GetOutputStatus then tells whether it is still
// there without consuming it, as ProcessOutput would.
TEST_P(MessageTest, ResultAndHeldSample)
{
    const MessageCase& c = GetParam();
    Negotiate(MFVideoFormat_RGB32, 16, 16);
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(1024, 1)).Get(), 0));

    // All messages get the same parameter. For MFT_MESSAGE_SET_D3D_MANAGER it would be an
    // interface pointer, so the transform has to refuse that message without touching 0x1234.
    EXPECT_EQ(c.expected, m_pTransform->ProcessMessage(c.message, 0x1234));
    DWORD status = 0;
    ASSERT_EQ(S_OK, m_pTransform->GetOutputStatus(&status));
    EXPECT_EQ(c.bReleasesSample ? 0u : 1u, status);
}

// Not in every SDK's header.
const MFT_MESSAGE_TYPE kDropSamples = static_cast<MFT_MESSAGE_TYPE>(0x00000003);
const MFT_MESSAGE_TYPE kCommandTick = static_cast<MFT_MESSAGE_TYPE>(0x00000004);

// Flush alone releases the sample; DropSamples is accepted but leaves it held. SetD3DManager is
// the one message refused, and the Unlisted row shows that an unknown value is answered with S_OK,
// not an error.
const MessageCase kMessages[] = {
    { "Flush", MFT_MESSAGE_COMMAND_FLUSH, S_OK, true },
    { "SetD3DManager", MFT_MESSAGE_SET_D3D_MANAGER, E_NOTIMPL, false },
    { "Drain", MFT_MESSAGE_COMMAND_DRAIN, S_OK, false },
    { "BeginStreaming", MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, S_OK, false },
    { "EndStreaming", MFT_MESSAGE_NOTIFY_END_STREAMING, S_OK, false },
    { "EndOfStream", MFT_MESSAGE_NOTIFY_END_OF_STREAM, S_OK, false },
    { "StartOfStream", MFT_MESSAGE_NOTIFY_START_OF_STREAM, S_OK, false },
    { "DropSamples", kDropSamples, S_OK, false },
    { "Tick", kCommandTick, S_OK, false },
    { "Marker", MFT_MESSAGE_COMMAND_MARKER, S_OK, false },
    { "Unlisted", static_cast<MFT_MESSAGE_TYPE>(0x7777), S_OK, false },
};

INSTANTIATE_TEST_SUITE_P(Messages, MessageTest, testing::ValuesIn(kMessages),
                         [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// Runs on a new transform with neither types nor a sample, so a host may flush at any point
// without checking first.
TEST_F(StreamModelTest, FlushWithoutSampleSucceeds)
{
    EXPECT_EQ(S_OK, m_pTransform->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0));
}

TEST_F(StreamModelTest, IdentityAndAttributes)
{
    ComPtr<IUnknown> pUnknown;
    ASSERT_EQ(S_OK, m_pTransform->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pUnknown.put())));
    // COM identity: asking for IUnknown must give the same pointer each time, and here it is also
    // the one reached through IMFTransform.
    EXPECT_EQ(static_cast<IUnknown*>(m_pTransform.Get()), pUnknown.Get());

    // Starts as a non-null marker because QueryInterface must set the result to null when it
    // fails. The unimplemented calls tested above, by contrast, leave it alone.
    IMFAttributes* pAttributes = reinterpret_cast<IMFAttributes*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, m_pTransform->QueryInterface(IID_IMFAttributes, reinterpret_cast<void**>(&pAttributes)));
    EXPECT_EQ(nullptr, pAttributes);
    EXPECT_EQ(E_POINTER, m_pTransform->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(E_POINTER, m_pTransform->GetAttributes(nullptr));
}
}
