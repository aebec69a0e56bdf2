#pragma once
// A transform made through the shipped DLL and reached through its automation
// interface, with the type library registered in a private classes root and
// settings saved in a private user hive for the whole program.

#include "QxFVCallback.h"
#include "support/ComponentDll.h"
#include "support/FramePush.h"
#include "support/MediaBuilders.h"

#include <gtest/gtest.h>
#include <mferror.h>
#include <ocidl.h>

class AutomationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(ComponentDll::Instance().CreateTransform(m_pTransform.put()));
        ASSERT_EQ(S_OK, m_pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(m_pAutomation.put())));
        ASSERT_EQ(S_OK, m_pTransform->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(m_pDispatch.put())));
        ASSERT_EQ(S_OK, m_pTransform->GetAttributes(m_pStore.put()));
    }

    // The same type on both sides.
    void Negotiate(const GUID& subtype, UINT32 width, UINT32 height)
    {
        ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, MakeVideoType(subtype, width, height).Get(), 0));
        ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, MakeVideoType(subtype, width, height).Get(), 0));
    }

    // ProcessOutput into a new sample of cb bytes; the buffer's status into
    // *pdwStatus, the sample into *ppOutput when asked for.
    HRESULT ProcessOutput(DWORD cb, DWORD* pdwStatus, ComPtr<IMFSample>* ppOutput = nullptr)
    {
        ComPtr<IMFSample> pOut = MakeEmptySample(cb);
        const HRESULT hr = PullFrame(m_pTransform.Get(), pOut.Get(), pdwStatus);
        if (ppOutput) *ppOutput = std::move(pOut);
        return hr;
    }

    ComPtr<IMFTransform> m_pTransform;
    ComPtr<IQxFVCallback> m_pAutomation;
    ComPtr<IDispatch> m_pDispatch;
    ComPtr<IMFAttributes> m_pStore;
};

// Holds a VARIANT and clears it on every path.
class CVariant
{
public:
    CVariant() { VariantInit(&m_v); }
    ~CVariant() { VariantClear(&m_v); }
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;
    VARIANT* operator&() { return &m_v; }
    VARIANT& Get() { return m_v; }

private:
    VARIANT m_v;
};

// A one-dimensional byte array in a VARIANT, as a script hands in a palette;
// its indices start at lLbound.
void MakeByteArray(const std::vector<BYTE>& bytes, VARIANT* pValue, LONG lLbound = 0);

// IDispatch::Invoke as a script host calls it: arguments in order (stored
// reversed), a property put names its value DISPID_PROPERTYPUT.
// A member's failure reported as DISP_E_EXCEPTION is returned as its own code.
HRESULT InvokeMember(IDispatch* pDispatch, DISPID dispId, WORD wFlags, std::vector<VARIANT> args, VARIANT* pResult,
                     EXCEPINFO* pExcepInfo = nullptr);

// The same call made by the platform's ITypeInfo::Invoke straight on the
// object's vtable: what the object's own Invoke must answer.
HRESULT InvokeThroughTypeInfo(IDispatch* pDispatch, DISPID dispId, WORD wFlags, std::vector<VARIANT> args,
                              VARIANT* pResult);
