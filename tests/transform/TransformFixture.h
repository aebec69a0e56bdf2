#pragma once
// A transform made through the shipped DLL's class factory, and the steps a
// host takes to stream through it.

#include "support/ComponentDll.h"
#include "support/FramePush.h"
#include "support/MediaBuilders.h"

#include <gtest/gtest.h>
#include <mferror.h>

class TransformTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(ComponentDll::Instance().CreateTransform(m_pTransform.put()));
    }

    // Sets the input type and the output type offered for it.
    void Negotiate(const GUID& subtype, UINT32 width, UINT32 height)
    {
        ASSERT_HRESULT_SUCCEEDED(m_pTransform->SetInputType(0, MakeVideoType(subtype, width, height).Get(), 0));
        ComPtr<IMFMediaType> pOut;
        ASSERT_HRESULT_SUCCEEDED(m_pTransform->GetOutputAvailableType(0, 0, pOut.put()));
        ASSERT_HRESULT_SUCCEEDED(m_pTransform->SetOutputType(0, pOut.Get(), 0));
    }

    HRESULT Deliver(IMFSample* pOutput, DWORD* pdwBufferStatus = nullptr)
    {
        return PullFrame(m_pTransform.Get(), pOutput, pdwBufferStatus);
    }

    ComPtr<IMFTransform> m_pTransform;
};
