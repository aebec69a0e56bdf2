#pragma once
// A transform made through the shipped DLL, negotiated for small frames, with
// its settings store at hand for binding callback objects.

#include "support/TestCallback.h"
#include "support/ComponentDll.h"
#include "support/FramePush.h"
#include "support/MediaBuilders.h"
#include "support/OwnerThread.h"

#include <gtest/gtest.h>
#include <mferror.h>

struct FrameResult
{
    HRESULT hr = E_FAIL;
    std::vector<BYTE> pixels;
    bool bDiscontinuity = false;
    ComPtr<IMFSample> pSample;  // the sample that reached the host
};

// Who supplies the output samples of RunFrame.
enum class OutputSamples
{
    Host,              // the host passes one, as every host did
    HostWithKeyOn,     // the host passes one although the transform may provide its own
    ProvidedAndHeld,   // the host passes none and holds every sample it gets, as a downstream queue does
};

class CallbackTest : public testing::Test
{
public:
    static const UINT32 kWidth = 8, kHeight = 4, kFrameBytes = 8 * 4 * 4;

protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(ComponentDll::Instance().CreateTransform(m_pTransform.put()));
        ASSERT_HRESULT_SUCCEEDED(m_pTransform->GetAttributes(m_pStore.put()));
    }

    void Negotiate(RowOrder input = RowOrder::BottomUp, RowOrder output = RowOrder::BottomUp)
    {
        ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight, input).Get(), 0));
        ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight, output).Get(), 0));
    }

    // Binds on the calling thread, which owns the new dispatcher.
    void Bind(IUnknown* pObject, bool bCallInSameThread = false)
    {
        ASSERT_EQ(S_OK, m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, bCallInSameThread ? 1 : 0));
        ASSERT_EQ(S_OK, m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pObject));
    }

    // VDCALBK_ATTR_PROVIDESAMPLES on for anything but OutputSamples::Host.
    void SupplyOutputSamples(OutputSamples samples)
    {
        m_outputSamples = samples;
        if (samples == OutputSamples::Host) return;
        ASSERT_EQ(S_OK, m_pStore->SetUINT32(VDCALBK_ATTR_PROVIDESAMPLES, 1));
    }

    FrameResult RunFrame(const std::vector<BYTE>& input)
    {
        FrameResult result;
        result.hr = m_pTransform->ProcessInput(0, MakeSample(input).Get(), 0);
        if (FAILED(result.hr)) return result;
        const bool bProvided = m_outputSamples == OutputSamples::ProvidedAndHeld;
        ComPtr<IMFSample> pOut = bProvided ? ComPtr<IMFSample>() : MakeEmptySample(static_cast<DWORD>(input.size()));
        MFT_OUTPUT_DATA_BUFFER buffer = {};
        buffer.pSample = pOut.Get();
        DWORD status = 0;
        result.hr = m_pTransform->ProcessOutput(0, 1, &buffer, &status);
        if (bProvided) pOut.Attach(buffer.pSample);
        if (result.hr != S_OK) return result;
        if (!pOut) return result;
        result.pixels = SampleBytes(pOut.Get());
        UINT32 bDiscontinuity = 0;
        result.bDiscontinuity = SUCCEEDED(pOut->GetUINT32(MFSampleExtension_Discontinuity, &bDiscontinuity))
                                && bDiscontinuity;
        result.pSample = pOut;
        if (bProvided) m_held.push_back({ pOut, result.pixels });
        return result;
    }

    // The provided samples still held show the frames they were delivered with.
    void ExpectHeldFramesUnchanged()
    {
        for (size_t i = 0; i < m_held.size(); ++i)
            EXPECT_EQ(m_held[i].pixels, SampleBytes(m_held[i].pSample.Get())) << "held sample " << i;
    }

    FrameResult RunFrame(BYTE seed) { return RunFrame(PatternBytes(kFrameBytes, seed)); }

    // Negotiated, with a callback bound on owner to be called there; the
    // owner is then held on its way out: it handles none of its messages again.
    ComPtr<TestCallback> BindOnOwnerAboutToEnd(OwnerThread& owner)
    {
        PumpMessages();
        Negotiate();
        ComPtr<TestCallback> pCallback = TestCallback::Create();
        owner.Run([&] { Bind(pCallback->Unknown(), true); });
        owner.BlockThenExit();
        return pCallback;
    }

    // Dispatches what is queued for this thread's windows (an application's
    // thread does so in its message loop).
    static void PumpMessages()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

    struct HeldSample
    {
        ComPtr<IMFSample> pSample;
        std::vector<BYTE> pixels;  // at delivery
    };

    ComPtr<IMFTransform> m_pTransform;
    ComPtr<IMFAttributes> m_pStore;
    OutputSamples m_outputSamples = OutputSamples::Host;
    std::vector<HeldSample> m_held;
};
