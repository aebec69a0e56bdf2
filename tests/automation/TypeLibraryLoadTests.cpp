// The module's type information before and after its library is registered:
// a program of its own, because the module loads it once and keeps it.
#include "QxFVCallback.h"
#include "com/Registry.h"
#include "support/ComponentDll.h"
#include "support/PrivateClassesRoot.h"

#include <gtest/gtest.h>
#include <oleauto.h>
#include <vector>

namespace
{
ComPtr<IQxFVCallback> NewAutomation()
{
    ComPtr<IMFTransform> pTransform;
    ComponentDll::Instance().CreateTransform(pTransform.put());
    ComPtr<IQxFVCallback> pAutomation;
    if (pTransform) pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(pAutomation.put()));
    return pAutomation;
}

HRESULT NameToDispid(IDispatch* pDispatch, const WCHAR* pszName, DISPID* pDispId)
{
    LPOLESTR names[] = { const_cast<LPOLESTR>(pszName) };
    return pDispatch->GetIDsOfNames(IID_NULL, names, 1, 0, pDispId);
}

struct FirstCall
{
    IQxFVCallback* pAutomation = nullptr;
    HANDLE hStart = nullptr;
    HRESULT hr = E_FAIL;
    DISPID dispIds[9] = {};
};

const WCHAR* const kNames[9] = { L"ReceiveProcObj", L"InputPalette", L"OutputPalette",
                                 L"CurrentPosition", L"CurrentFramePosition", L"CallInSameThread",
                                 L"ResetToDefaults", L"LoadAttributes", L"SaveAttributes" };

DWORD WINAPI FirstCallThread(void* pContext)
{
    FirstCall* pCall = static_cast<FirstCall*>(pContext);
    WaitForSingleObject(pCall->hStart, INFINITE);
    pCall->hr = S_OK;
    for (int i = 0; i < 9 && SUCCEEDED(pCall->hr); ++i)
        pCall->hr = NameToDispid(pCall->pAutomation, kNames[i], &pCall->dispIds[i]);
    return 0;
}

// Unregistered, every IDispatch call but GetTypeInfoCount fails with the
// loader's error while the vtable keeps working; once registered, the next
// call loads it, and threads that make that call together all see the whole
// name cache.
TEST(TypeLibraryLoad, FailsUntilRegisteredThenLoadsOnceForAllThreads)
{
    PrivateClassesRoot classes;
    ASSERT_TRUE(classes.IsActive());
    ComPtr<IQxFVCallback> pAutomation = NewAutomation();
    ASSERT_TRUE(pAutomation);

    ITypeLib* pTypeLib = nullptr;
    const HRESULT hrNotRegistered = LoadRegTypeLib(LIBID_QxFVCallbackLib, 1, 0, 0, &pTypeLib);
    ASSERT_TRUE(FAILED(hrNotRegistered));

    UINT cTypeInfo = 0;
    EXPECT_EQ(S_OK, pAutomation->GetTypeInfoCount(&cTypeInfo));
    ITypeInfo* pTypeInfo = reinterpret_cast<ITypeInfo*>(0x1);
    EXPECT_EQ(hrNotRegistered, pAutomation->GetTypeInfo(0, 0, &pTypeInfo));
    EXPECT_EQ(nullptr, pTypeInfo);
    DISPID dispId = 0;
    EXPECT_EQ(hrNotRegistered, NameToDispid(pAutomation.Get(), L"CallInSameThread", &dispId));
    DISPPARAMS noArgs = {};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(hrNotRegistered, pAutomation->Invoke(6, IID_NULL, 0, DISPATCH_PROPERTYGET, &noArgs, &result,
                                                   nullptr, nullptr));
    VARIANT_BOOL bSameThread = VARIANT_FALSE;
    EXPECT_EQ(S_OK, pAutomation->get_CallInSameThread(&bSameThread));
    EXPECT_EQ(VARIANT_TRUE, bSameThread);

    WCHAR wszPath[MAX_PATH];
    GetModuleFileNameW(ComponentDll::Instance().Handle(), wszPath, MAX_PATH);
    ASSERT_EQ(S_OK, RegisterTypeLibFromPath(wszPath, FALSE));

    // Several transforms, one thread each, released together.
    const int kThreads = 8;
    std::vector<ComPtr<IQxFVCallback>> objects;
    std::vector<FirstCall> calls(kThreads);
    std::vector<HANDLE> threads;
    HANDLE hStart = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < kThreads; ++i)
    {
        objects.push_back(NewAutomation());
        calls[i].pAutomation = objects.back().Get();
        calls[i].hStart = hStart;
        threads.push_back(CreateThread(nullptr, 0, &FirstCallThread, &calls[i], 0, nullptr));
    }
    SetEvent(hStart);
    WaitForMultipleObjects(kThreads, threads.data(), TRUE, INFINITE);
    for (HANDLE hThread : threads) CloseHandle(hThread);
    CloseHandle(hStart);

    for (int i = 0; i < kThreads; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(S_OK, calls[i].hr);
        for (int member = 0; member < 9; ++member) EXPECT_EQ(member + 1, calls[i].dispIds[member]);
    }
    // Every object serves the one loaded type information.
    ComPtr<ITypeInfo> pFirst, pSecond;
    ASSERT_EQ(S_OK, objects[0]->GetTypeInfo(0, 0, pFirst.put()));
    ASSERT_EQ(S_OK, objects[1]->GetTypeInfo(0, 0, pSecond.put()));
    EXPECT_EQ(pFirst.Get(), pSecond.Get());
    EXPECT_EQ(S_OK, pAutomation->Invoke(6, IID_NULL, 0, DISPATCH_PROPERTYGET, &noArgs, &result, nullptr, nullptr));
    EXPECT_EQ(VT_BOOL, V_VT(&result));

    // The library's registration goes with the private classes root.
    UnRegisterTypeLib(LIBID_QxFVCallbackLib, 1, 0, 0, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
}
}
