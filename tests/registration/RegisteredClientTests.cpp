// A client of the registered DLL, run by regsvr32-test.sh in a Wine prefix
// of its own: Registered.* after regsvr32, Unregistered.* after regsvr32 /u.
#include "QxFVCallback.h"
#include "registration/TransformEnumeration.h"

#include <gtest/gtest.h>
#include <mfapi.h>
#include <mftransform.h>
#include <objbase.h>

namespace
{
// The versioned name is what ProgIDFromCLSID must return; the one below it, without a version,
// only has to lead to the same class.
const WCHAR kProgId[] = L"Morvane.QxFVCallback.1";
const WCHAR kIndependentProgId[] = L"Morvane.QxFVCallback";
const MFT_REGISTER_TYPE_INFO kRgb24 = { MFMediaType_Video, MFVideoFormat_RGB24 };

struct ApartmentCase
{
    const char* name;
    DWORD dwCoInit;
};

// Passed to the thread and back: dwCoInit goes in and the rest comes out. The defaults are
// failures, so a step that was not reached cannot pass for a success.
struct Created
{
    DWORD dwCoInit;
    HRESULT hrCreate = E_FAIL;
    HRESULT hrAutomation = E_FAIL;
    VARIANT_BOOL bSameThread = VARIANT_FALSE;
};

DWORD WINAPI CreateInApartment(void* pContext)
{
    // COM's threading model is fixed per thread, so a thread made for the purpose can enter either
    // apartment whatever the caller's thread has chosen.
    Created* pCreated = static_cast<Created*>(pContext);
    CoInitializeEx(nullptr, pCreated->dwCoInit);
    IMFTransform* pTransform = nullptr;
    pCreated->hrCreate = CoCreateInstance(CLSID_QxFVCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IMFTransform,
                                          reinterpret_cast<void**>(&pTransform));
    if (pTransform)
    {
        IQxFVCallback* pAutomation = nullptr;
        pCreated->hrAutomation = pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(&pAutomation));
        if (pAutomation)
        {
            pAutomation->get_CallInSameThread(&pCreated->bSameThread);
            pAutomation->Release();
        }
        // Both interfaces are released before CoUninitialize, which may unload the DLL that their
        // code lives in.
        pTransform->Release();
    }
    CoUninitialize();
    return 0;
}

Created CreateOnThread(DWORD dwCoInit)
{
    Created created;
    created.dwCoInit = dwCoInit;
    HANDLE hThread = CreateThread(nullptr, 0, &CreateInApartment, &created, 0, nullptr);
    // The thread writes into a local variable of this function, so the wait has no time limit:
    // returning earlier would leave the thread with a dangling pointer. It also makes the results
    // complete before they are copied out.
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    return created;
}

const ApartmentCase kApartments[] = {
    { "single-threaded apartment", COINIT_APARTMENTTHREADED },
    { "multithreaded apartment", COINIT_MULTITHREADED },
};

TEST(Registered, CreatedFromEitherApartment)
{
    for (const ApartmentCase& c : kApartments)
    {
        SCOPED_TRACE(c.name);
        const Created created = CreateOnThread(c.dwCoInit);
        EXPECT_EQ(S_OK, created.hrCreate);
        EXPECT_EQ(S_OK, created.hrAutomation);
        EXPECT_EQ(VARIANT_TRUE, created.bSameThread);
    }
}

TEST(Registered, ScriptNamesLeadToTheClass)
{
    for (const WCHAR* pszProgId : { kProgId, kIndependentProgId })
    {
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(S_OK, CLSIDFromProgID(pszProgId, &clsid));
        EXPECT_EQ(CLSID_QxFVCallback, clsid);
    }
    // The string is allocated by COM and belongs to the caller, hence the CoTaskMemFree below.
    LPOLESTR pszProgId = nullptr;
    ASSERT_EQ(S_OK, ProgIDFromCLSID(CLSID_QxFVCallback, &pszProgId));
    EXPECT_STREQ(kProgId, pszProgId);
    CoTaskMemFree(pszProgId);
}

// A host's way: enumerate the category with the type it has, activate the first.
TEST(Registered, HostFindsAndActivatesItInBothCategories)
{
    for (const GUID* pCategory : { &MFT_CATEGORY_VIDEO_EFFECT, &MFT_CATEGORY_QX_PRIVATE })
    {
        // Counted once without a type filter and once with RGB24 on both sides, so the
        // registration must carry the types as well as the category.
        EXPECT_EQ(1u, CountEnumerated(*pCategory, CLSID_QxFVCallback));
        EXPECT_EQ(1u, CountEnumerated(*pCategory, CLSID_QxFVCallback, &kRgb24, &kRgb24));
    }

    IMFActivate** ppActivates = nullptr;
    UINT32 cActivates = 0;
    ASSERT_EQ(S_OK, MFTEnumEx(MFT_CATEGORY_QX_PRIVATE, MFT_ENUM_FLAG_ALL, &kRgb24, &kRgb24, &ppActivates,
                              &cActivates));
    // Asserted because the first element is used next.
    ASSERT_GE(cActivates, 1u);
    IMFTransform* pTransform = nullptr;
    EXPECT_EQ(S_OK, ppActivates[0]->ActivateObject(IID_IMFTransform, reinterpret_cast<void**>(&pTransform)));
    if (pTransform) pTransform->Release();
    // The activation object may keep the transform it created; ShutdownObject makes it let go
    // before its own release. Each element then needs a Release, and the array itself is freed
    // separately.
    ppActivates[0]->ShutdownObject();
    for (UINT32 i = 0; i < cActivates; ++i) ppActivates[i]->Release();
    CoTaskMemFree(ppActivates);
}

TEST(Registered, DispatchServedFromTheRegisteredLibrary)
{
    IDispatch* pDispatch = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_QxFVCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&pDispatch)));
    // GetIDsOfNames takes names that are not const, although it only reads them.
    LPOLESTR names[] = { const_cast<LPOLESTR>(L"CurrentFramePosition") };
    DISPID dispId = 0;
    EXPECT_EQ(S_OK, pDispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &dispId));
    // Scripts and compiled clients may have bound to this number, so the property has to keep it.
    EXPECT_EQ(5, dispId);
    pDispatch->Release();
}

TEST(Unregistered, NothingFindsIt)
{
    for (const ApartmentCase& c : kApartments)
    {
        SCOPED_TRACE(c.name);
        // The exact code matters here: any other failure would mean that COM still found an entry
        // for the class and stumbled later.
        EXPECT_EQ(REGDB_E_CLASSNOTREG, CreateOnThread(c.dwCoInit).hrCreate);
    }
    CLSID clsid = GUID_NULL;
    EXPECT_TRUE(FAILED(CLSIDFromProgID(kProgId, &clsid)));
    EXPECT_EQ(0u, CountEnumerated(MFT_CATEGORY_VIDEO_EFFECT, CLSID_QxFVCallback));
    EXPECT_EQ(0u, CountEnumerated(MFT_CATEGORY_QX_PRIVATE, CLSID_QxFVCallback));
}
}
