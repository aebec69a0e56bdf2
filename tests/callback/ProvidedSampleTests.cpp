// Samples the transform provides to a host that passes none: when it offers
// them, which buffers go out (no copy where none is needed), that downstream
// may hold them, and that an upstream which recycles its samples sees its own
// sample held for as long as downstream holds it.
#include "callback/CallbackFixture.h"
#include "com/ComUnknown.h"
#include "support/TrackedSample.h"

#include <cstring>
#include <set>

namespace
{
const void* BufferAddress(IMFSample* pSample)
{
    ComPtr<IMFMediaBuffer> pBuffer;
    if (FAILED(pSample->GetBufferByIndex(0, pBuffer.put()))) return nullptr;
    BYTE* pData = nullptr;
    if (FAILED(pBuffer->Lock(&pData, nullptr, nullptr))) return nullptr;
    pBuffer->Unlock();
    return pData;
}

const void* CallAddress(const CallRecord& call)
{
    return reinterpret_cast<const void*>(static_cast<INT_PTR>(call.pData));
}

ULONG RefCount(IUnknown* pObject)
{
    pObject->AddRef();
    return pObject->Release();
}

// One ProcessInput and one ProcessOutput without an output sample.
HRESULT RunProvided(IMFTransform* pTransform, IMFSample* pInput, ComPtr<IMFSample>& pOut)
{
    const HRESULT hr = pTransform->ProcessInput(0, pInput, 0);
    if (FAILED(hr)) return hr;
    MFT_OUTPUT_DATA_BUFFER buffer = {};
    DWORD status = 0;
    const HRESULT hrOut = pTransform->ProcessOutput(0, 1, &buffer, &status);
    pOut.Attach(buffer.pSample);
    return hrOut;
}

const DWORD kHostSupplies = MFT_OUTPUT_STREAM_WHOLE_SAMPLES | MFT_OUTPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER
                            | MFT_OUTPUT_STREAM_FIXED_SAMPLE_SIZE;
}

TEST_F(CallbackTest, OffersItsSamplesOnlyWhileTheKeyIsOne)
{
    Negotiate();
    const struct
    {
        UINT32 value;  // of VDCALBK_ATTR_PROVIDESAMPLES; 0xFFFF: never set
        DWORD dwFlags;
        HRESULT hrNoSample;  // ProcessOutput without an output sample
    } cases[] = {
        { 0xFFFF, kHostSupplies, E_INVALIDARG },
        { 1, kHostSupplies | MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES, S_OK },
        { 0, kHostSupplies, E_INVALIDARG },
        { 2, kHostSupplies, E_INVALIDARG },
        { 1, kHostSupplies | MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES, S_OK },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        if (c.value != 0xFFFF)
        {
            ASSERT_EQ(S_OK, m_pStore->SetUINT32(VDCALBK_ATTR_PROVIDESAMPLES, c.value));
        }
        MFT_OUTPUT_STREAM_INFO info = {};
        ASSERT_EQ(S_OK, m_pTransform->GetOutputStreamInfo(0, &info));
        EXPECT_EQ(c.dwFlags, info.dwFlags);
        EXPECT_EQ(static_cast<DWORD>(kFrameBytes), info.cbSize);

        ComPtr<IMFSample> pOut;
        EXPECT_EQ(c.hrNoSample, RunProvided(m_pTransform.Get(), MakeSample(PatternBytes(kFrameBytes, 1)).Get(), pOut));
        EXPECT_EQ(SUCCEEDED(c.hrNoSample), static_cast<bool>(pOut));
        // A refused call leaves the input held; the next frame must find room.
        m_pTransform->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0);
    }
}

// Keep: the buffer the callback saw goes out. Repeat: the kept buffer again,
// in a sample of its own. The callback never gets a buffer downstream holds.
TEST_F(CallbackTest, ProvidedFramesAreTheStagesOwnBuffers)
{
    SupplyOutputSamples(OutputSamples::ProvidedAndHeld);
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create(TestCallback::Exposes::Callback2);
    const HRESULT OK = VDCALBK_ERR_OK, LAST = VDCALBK_ERR_DELIVERLASTFRAME;
    pCallback->SetAnswers({ OK, LAST, OK, LAST, LAST });
    Bind(pCallback->Unknown());

    std::vector<FrameResult> results;
    for (BYTE n = 0; n < 5; ++n)
    {
        results.push_back(RunFrame(static_cast<BYTE>(n + 1)));
        ASSERT_EQ(S_OK, results.back().hr);
    }
    const std::vector<CallRecord> calls = pCallback->Calls();
    ASSERT_EQ(5u, calls.size());
    const size_t kSeenBy[] = { 0, 0, 2, 2, 2 };  // the call whose buffer each output is
    std::set<IMFSample*> samples;
    for (size_t n = 0; n < results.size(); ++n)
    {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        EXPECT_EQ(CallAddress(calls[kSeenBy[n]]), BufferAddress(results[n].pSample.Get()));
        EXPECT_EQ(PatternBytes(kFrameBytes, static_cast<BYTE>(kSeenBy[n] + 1)), results[n].pixels);
        samples.insert(results[n].pSample.Get());
    }
    EXPECT_EQ(results.size(), samples.size()) << "each output is a sample of its own";
    // Downstream holds every output: no later call may be given one of their buffers.
    for (size_t n = 1; n < calls.size(); ++n)
        for (size_t m = 0; m < n; ++m)
            EXPECT_NE(BufferAddress(results[m].pSample.Get()), CallAddress(calls[n])) << "call " << n << ", output " << m;
    ExpectHeldFramesUnchanged();
}

// A callback that takes the frame's address as a LONG is given the stage's
// own buffer, below 2 GB, not a copy: the frame that goes out lies where the
// call saw it, and carries what the callback drew. Binding the other form and
// back again changes neither.
TEST_F(CallbackTest, ALongAddressCallbackWorksInTheStagesOwnBuffers)
{
    SupplyOutputSamples(OutputSamples::ProvidedAndHeld);
    Negotiate();
    const TestCallback::Exposes forms[] = { TestCallback::Exposes::Callback, TestCallback::Exposes::Callback2,
                                            TestCallback::Exposes::Callback };
    BYTE seed = 1;
    for (const TestCallback::Exposes form : forms)
    {
        const bool bLong = form == TestCallback::Exposes::Callback;
        SCOPED_TRACE(bLong ? "IQxVUserCallback" : "IQxVUserCallback2");
        ComPtr<TestCallback> pCallback = TestCallback::Create(form);
        pCallback->DrawIntoFrames(true);
        Bind(pCallback->Unknown());
        std::vector<FrameResult> results;
        std::vector<std::vector<BYTE>> inputs;
        for (int n = 0; n < 3; ++n)
        {
            inputs.push_back(PatternBytes(kFrameBytes, seed++));
            results.push_back(RunFrame(inputs.back()));
            ASSERT_EQ(S_OK, results.back().hr);
        }
        const std::vector<CallRecord> calls = pCallback->Calls();
        ASSERT_EQ(results.size(), calls.size());
        for (size_t n = 0; n < calls.size(); ++n)
        {
            SCOPED_TRACE(testing::Message() << "frame " << n);
            EXPECT_EQ(bLong ? 1 : 2, calls[n].nInterface);
            if (bLong)
            {
                EXPECT_GT(calls[n].pData, 0);
                EXPECT_LE(calls[n].pData, 0x7FFFFFFFll);
            }
            EXPECT_EQ(BufferAddress(results[n].pSample.Get()), CallAddress(calls[n]));
            EXPECT_EQ(inputs[n], calls[n].pixels);
            std::vector<BYTE> drawn = inputs[n];
            std::memset(drawn.data(), 0xA0 + static_cast<int>(n), 4);
            EXPECT_EQ(drawn, results[n].pixels);
        }
        m_held.clear();
    }
}

// With the host's own output samples, kept frames take turns in the stage's
// two buffers, which the callback works in directly: a copy for the 32-bit
// address form would come to it at one address every time.
TEST_F(CallbackTest, ALongAddressCallbackSeesTheStagesTwoBuffersInTurn)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create(TestCallback::Exposes::Callback);
    pCallback->DrawIntoFrames(true);
    Bind(pCallback->Unknown());
    std::vector<std::vector<BYTE>> inputs;
    for (BYTE n = 0; n < 4; ++n)
    {
        inputs.push_back(PatternBytes(kFrameBytes, static_cast<BYTE>(n + 1)));
        const FrameResult result = RunFrame(inputs.back());
        ASSERT_EQ(S_OK, result.hr);
        std::vector<BYTE> drawn = inputs.back();
        std::memset(drawn.data(), 0xA0 + n, 4);
        EXPECT_EQ(drawn, result.pixels) << "frame " << int(n);
    }
    const std::vector<CallRecord> calls = pCallback->Calls();
    ASSERT_EQ(4u, calls.size());
    for (size_t n = 0; n < calls.size(); ++n)
    {
        EXPECT_GT(calls[n].pData, 0) << "frame " << n;
        EXPECT_LE(calls[n].pData, 0x7FFFFFFFll) << "frame " << n;
        EXPECT_EQ(inputs[n], calls[n].pixels) << "frame " << n;
    }
    EXPECT_NE(calls[0].pData, calls[1].pData);
    EXPECT_EQ(calls[0].pData, calls[2].pData);
    EXPECT_EQ(calls[1].pData, calls[3].pData);
}

// The buffers come back once downstream lets go: a stream that releases each
// frame settles on a few buffers.
TEST_F(CallbackTest, ProvidedBuffersComeBackWhenDownstreamLetsGo)
{
    SupplyOutputSamples(OutputSamples::ProvidedAndHeld);
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create(TestCallback::Exposes::Callback2);
    Bind(pCallback->Unknown());
    for (BYTE n = 0; n < 20; ++n)
    {
        ASSERT_EQ(S_OK, RunFrame(n).hr);
        m_held.clear();
    }
    std::set<const void*> seen;
    for (const CallRecord& call : pCallback->Calls()) seen.insert(CallAddress(call));
    EXPECT_LE(seen.size(), 3u);
}

// No callback, rows in the same order: the input sample itself goes out, and
// an upstream that recycles its samples gets it back only once downstream
// lets go. With a flip, one copy into a sample of the transform's own.
TEST_F(CallbackTest, WithoutACallbackTheInputSampleItselfGoesOut)
{
    SupplyOutputSamples(OutputSamples::ProvidedAndHeld);
    for (const bool bFlip : { false, true })
    {
        SCOPED_TRACE(bFlip ? "flipped" : "same row order");
        Negotiate(RowOrder::BottomUp, bFlip ? RowOrder::TopDown : RowOrder::BottomUp);
        const std::vector<BYTE> input = PatternBytes(kFrameBytes, 7);
        ComPtr<IMFSample> pInput = MakeSample(input);
        ASSERT_EQ(S_OK, pInput->SetSampleTime(4000000));
        ASSERT_EQ(S_OK, pInput->SetSampleDuration(333333));
        const ULONG cRefs = RefCount(pInput.Get());
        ComPtr<IMFSample> pOut;
        ASSERT_EQ(S_OK, RunProvided(m_pTransform.Get(), pInput.Get(), pOut));
        ASSERT_TRUE(pOut);
        EXPECT_EQ(!bFlip, pOut.Get() == pInput.Get());
        EXPECT_EQ(bFlip ? FlippedRows(input, kWidth * 4) : input, SampleBytes(pOut.Get()));
        LONGLONG rtTime = -1, rtDuration = -1;
        EXPECT_EQ(S_OK, pOut->GetSampleTime(&rtTime));
        EXPECT_EQ(S_OK, pOut->GetSampleDuration(&rtDuration));
        EXPECT_EQ(4000000, rtTime);
        EXPECT_EQ(333333, rtDuration);
        pOut.Reset();
        EXPECT_EQ(cRefs, RefCount(pInput.Get())) << "the transform keeps no reference to the input";
    }
}

namespace
{
// An upstream's allocator: hears when a tracked sample is let go by all. The
// platform calls it on a work queue thread and lets go of it there, after the
// call: it lives on the heap, never on the test's stack.
class ReturnedSamples : public ComUnknown<IMFAsyncCallback>
{
public:
    ReturnedSamples() : m_hReturned(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~ReturnedSamples() override { CloseHandle(m_hReturned); }
    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(IMFAsyncResult*) override
    {
        SetEvent(m_hReturned);
        return S_OK;
    }
    bool WaitReturned(DWORD dwMs) { return WaitForSingleObject(m_hReturned, dwMs) == WAIT_OBJECT_0; }

private:
    HANDLE m_hReturned;
};
}

TEST_F(CallbackTest, ARecyclingUpstreamSeesItsSampleHeldUntilDownstreamLetsGo)
{
    SupplyOutputSamples(OutputSamples::ProvidedAndHeld);
    Negotiate();
    ComPtr<IMFTrackedSample> pTracked;
    ASSERT_EQ(S_OK, MFCreateTrackedSample(pTracked.put()));
    ComPtr<IMFSample> pInput;
    ASSERT_EQ(S_OK, pTracked->QueryInterface(IID_IMFSample, reinterpret_cast<void**>(pInput.put())));
    ComPtr<IMFMediaBuffer> pBuffer;
    ASSERT_EQ(S_OK, MakeSample(PatternBytes(kFrameBytes, 3))->GetBufferByIndex(0, pBuffer.put()));
    ASSERT_EQ(S_OK, pInput->AddBuffer(pBuffer.Get()));
    ComPtr<ReturnedSamples> pAllocator;
    pAllocator.Attach(new ReturnedSamples);
    ASSERT_EQ(S_OK, pTracked->SetAllocator(pAllocator.Get(), nullptr));
    pTracked.Reset();

    ComPtr<IMFSample> pOut;
    ASSERT_EQ(S_OK, RunProvided(m_pTransform.Get(), pInput.Get(), pOut));
    pInput.Reset();
    EXPECT_FALSE(pAllocator->WaitReturned(200)) << "upstream got its sample back while downstream held it";
    EXPECT_EQ(PatternBytes(kFrameBytes, 3), SampleBytes(pOut.Get()));
    pOut.Reset();
    EXPECT_TRUE(pAllocator->WaitReturned(5000)) << "upstream never got its sample back";
}

namespace
{
// What the host does to a stream while downstream holds provided frames.
struct StreamEventCase
{
    const char* name;
    MFT_MESSAGE_TYPE message;  // sent, unless bNewSize
    bool bNewSize;             // new types of twice the width instead
    bool bComesBack;           // the transform keeps the held buffers for later frames
};

class StreamEventTest : public CallbackTest, public testing::WithParamInterface<StreamEventCase> {};
}

// A flush keeps the buffers downstream holds for the frames after it; the end
// of the stream or of streaming, or frames of another size, leave them to
// downstream alone, which frees them as it lets go. The frames held meanwhile,
// and the next one, are as they were delivered.
TEST_P(StreamEventTest, TheEndOfAStreamLeavesTheHeldBuffersToDownstream)
{
    const StreamEventCase& c = GetParam();
    SupplyOutputSamples(OutputSamples::ProvidedAndHeld);
    Negotiate(RowOrder::BottomUp, RowOrder::TopDown);  // a flip: each frame is copied into a buffer of the pool
    for (BYTE n = 1; n <= 2; ++n) ASSERT_EQ(S_OK, RunFrame(n).hr);
    std::vector<ComPtr<IMFMediaBuffer>> buffers(m_held.size());
    for (size_t n = 0; n < m_held.size(); ++n)
        ASSERT_EQ(S_OK, m_held[n].pSample->GetBufferByIndex(0, buffers[n].put()));

    UINT32 width = kWidth;
    if (c.bNewSize)
    {
        width = 2 * kWidth;
        ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, width, kHeight).Get(), 0));
        ASSERT_EQ(S_OK, m_pTransform->SetOutputType(
                            0, MakeVideoType(MFVideoFormat_RGB32, width, kHeight, RowOrder::TopDown).Get(), 0));
    }
    else
    {
        ASSERT_EQ(S_OK, m_pTransform->ProcessMessage(c.message, 0));
    }
    // The test's reference and the sample's, and the pool's when it keeps the
    // buffer (after a flush the stage still holds the later one as well).
    EXPECT_EQ(c.bComesBack ? 3u : 2u, RefCount(buffers[0].Get()));
    if (!c.bComesBack)
    {
        EXPECT_EQ(2u, RefCount(buffers[1].Get()));
    }
    ExpectHeldFramesUnchanged();

    m_held.clear();
    buffers.clear();
    const std::vector<BYTE> input = PatternBytes(width * kHeight * 4, 9);
    const FrameResult next = RunFrame(input);
    ASSERT_EQ(S_OK, next.hr);
    EXPECT_EQ(FlippedRows(input, width * 4), next.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    ProvidedSamples, StreamEventTest,
    testing::Values(StreamEventCase{ "flush", MFT_MESSAGE_COMMAND_FLUSH, false, true },
                    StreamEventCase{ "end_of_stream", MFT_MESSAGE_NOTIFY_END_OF_STREAM, false, false },
                    StreamEventCase{ "end_streaming", MFT_MESSAGE_NOTIFY_END_STREAMING, false, false },
                    StreamEventCase{ "new_frame_size", MFT_MESSAGE_COMMAND_FLUSH, true, false }),
    [](const testing::TestParamInfo<StreamEventCase>& info) { return info.param.name; });
