#include "support/InterfaceAnswers.h"

#include "util/ComPtr.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string IidText(REFIID riid)
{
    wchar_t wsz[40] = {};
    StringFromGUID2(riid, wsz, 40);
    return std::string(wsz, wsz + wcslen(wsz));
}
}

void ExpectInterfaces(IUnknown* pObject, std::initializer_list<const IID*> answered,
                      std::initializer_list<const IID*> refused)
{
    ComPtr<IUnknown> pIdentity;
    ASSERT_EQ(S_OK, pObject->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pIdentity.put())));
    pObject->AddRef();
    const ULONG held = pObject->Release();
    for (const IID* piid : answered)
    {
        SCOPED_TRACE(IidText(*piid));
        IUnknown* pInterface = nullptr;
        ASSERT_EQ(S_OK, pObject->QueryInterface(*piid, reinterpret_cast<void**>(&pInterface)));
        ASSERT_NE(nullptr, pInterface);
        ComPtr<IUnknown> pItsIdentity;
        EXPECT_EQ(S_OK, pInterface->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pItsIdentity.put())));
        EXPECT_EQ(pIdentity.Get(), pItsIdentity.Get());
        pItsIdentity.Reset();
        EXPECT_EQ(held, pInterface->Release());
        EXPECT_EQ(E_POINTER, pObject->QueryInterface(*piid, nullptr));
    }
    for (const IID* piid : refused)
    {
        SCOPED_TRACE(IidText(*piid));
        void* pv = pObject;
        EXPECT_EQ(E_NOINTERFACE, pObject->QueryInterface(*piid, &pv));
        EXPECT_EQ(nullptr, pv);
    }
    EXPECT_EQ(E_POINTER, pObject->QueryInterface(IID_IUnknown, nullptr));
    pObject->AddRef();
    EXPECT_EQ(held, pObject->Release());
}
