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

    FrameResult RunFrame(const std::vector<BYTE>& input)
    {
        FrameResult result;
        result.hr = m_pTransform->ProcessInput(0, MakeSample(input).Get(), 0);
        if (FAILED(result.hr)) return result;
        ComPtr<IMFSample> pOut = MakeEmptySample(static_cast<DWORD>(input.size()));
        result.hr = PullFrame(m_pTransform.Get(), pOut.Get());
        if (result.hr != S_OK) return result;
        result.pixels = SampleBytes(pOut.Get());
        UINT32 bDiscontinuity = 0;
        result.bDiscontinuity = SUCCEEDED(pOut->GetUINT32(MFSampleExtension_Discontinuity, &bDiscontinuity))
                                && bDiscontinuity;
        return result;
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

    ComPtr<IMFTransform> m_pTransform;
    ComPtr<IMFAttributes> m_pStore;
};
