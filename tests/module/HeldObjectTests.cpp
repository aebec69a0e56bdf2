// Every kind of object the DLL hands out, held alone after everything else
// was released: the module stays loaded while it is held and a call on it
// still works; after its release the DLL can go, and goes. This program
// loads the DLL only here, so a FreeLibrary after S_OK really unloads it, as
// CoFreeUnusedLibraries would.
#include "QxFVCallback.h"
#include "com/Registry.h"
#include "support/ComponentDll.h"
#include "support/PrivateClassesRoot.h"
#include "support/PrivateUserHive.h"

#include <gtest/gtest.h>
#include <mftransform.h>
#include <ocidl.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

namespace
{
const char kDllName[] = "QxFVCallback.dll";
const GUID KEY_HOST = {0x4e3d2c01, 0x1a2b, 0x4c5d, {0x8e, 0x9f, 0x10, 0x21, 0x32, 0x43, 0x54, 0x01}};

// The factory is released on return, which leaves the caller with the only reference. A failure at
// either step comes back as an empty pointer. The result is the riid interface itself, merely
// typed as IUnknown, and As depends on that.
ComPtr<IUnknown> CreateObject(const ComponentDll& dll, REFCLSID clsid, REFIID riid)
{
    ComPtr<IClassFactory> pFactory;
    dll.GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(pFactory.put()));
    ComPtr<IUnknown> pObject;
    if (pFactory) pFactory->CreateInstance(nullptr, riid, reinterpret_cast<void**>(pObject.put()));
    return pObject;
}

// One interface of the transform, the transform's other references gone.
ComPtr<IUnknown> TransformAs(const ComponentDll& dll, REFIID riid)
{
    // This first reference ends with the function, so the object lives on through the riid
    // interface alone.
    ComPtr<IUnknown> pTransform = CreateObject(dll, CLSID_QxFVCallback, IID_IUnknown);
    ComPtr<IUnknown> pInterface;
    if (pTransform) pTransform->QueryInterface(riid, reinterpret_cast<void**>(pInterface.put()));
    return pInterface;
}

ComPtr<IUnknown> FactoryOf(const ComponentDll& dll, REFCLSID clsid)
{
    ComPtr<IUnknown> pFactory;
    dll.GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(pFactory.put()));
    return pFactory;
}

// A plain downcast without QueryInterface. It is valid only when the pointer was obtained for T's
// own IID, so the hold and call entries of a row in kHeld must name the same interface; otherwise
// the call would go through the wrong vtable.
template <typename T>
T* As(IUnknown* pObject)
{
    return static_cast<T*>(pObject);
}

// The new transform is released on return, so afterwards the factory is again the only thing that
// keeps the module loaded. A success code with no object still counts as a pass of hr, not as a
// forced S_OK.
HRESULT MakeAndDropTransform(IUnknown* pObject)
{
    ComPtr<IMFTransform> pTransform;
    const HRESULT hr = As<IClassFactory>(pObject)->CreateInstance(nullptr, IID_IMFTransform,
                                                                 reinterpret_cast<void**>(pTransform.put()));
    return SUCCEEDED(hr) && pTransform ? S_OK : hr;
}

HRESULT MakeAndDropPage(IUnknown* pObject)
{
    ComPtr<IPropertyPage> pPage;
    const HRESULT hr = As<IClassFactory>(pObject)->CreateInstance(nullptr, IID_IPropertyPage,
                                                                 reinterpret_cast<void**>(pPage.put()));
    return SUCCEEDED(hr) && pPage ? S_OK : hr;
}

HRESULT StreamCount(IUnknown* pObject)
{
    DWORD cInputs = 0, cOutputs = 0;
    const HRESULT hr = As<IMFTransform>(pObject)->GetStreamCount(&cInputs, &cOutputs);
    return SUCCEEDED(hr) && cInputs == 1 && cOutputs == 1 ? S_OK : E_FAIL;
}

// A Set notifies the store's owner, which is gone.
HRESULT SetAndGet(IUnknown* pObject)
{
    IMFAttributes* pStore = As<IMFAttributes>(pObject);
    // Starts at 0, so a read that succeeds without delivering the stored 42 still ends in E_FAIL.
    UINT32 value = 0;
    HRESULT hr = pStore->SetUINT32(KEY_HOST, 42);
    if (SUCCEEDED(hr)) hr = pStore->GetUINT32(KEY_HOST, &value);
    return SUCCEEDED(hr) && value == 42 ? S_OK : E_FAIL;
}

HRESULT CallingThreadChoice(IUnknown* pObject)
{
    // Starts as the opposite of the expected answer, so a getter that writes nothing is caught.
    VARIANT_BOOL bSameThread = VARIANT_FALSE;
    const HRESULT hr = As<IQxFVCallback>(pObject)->get_CallInSameThread(&bSameThread);
    return SUCCEEDED(hr) && bSameThread == VARIANT_TRUE ? S_OK : E_FAIL;
}

// Through IDispatch::Invoke, served from the registered type library.
HRESULT InvokeCallingThreadChoice(IUnknown* pObject)
{
    DISPPARAMS noArguments = {};
    VARIANT result;
    // Needed before Invoke: VariantClear runs even when the call fails, and it must find a valid
    // VARIANT.
    VariantInit(&result);
    const HRESULT hr = As<IDispatch>(pObject)->Invoke(6, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                                       &noArguments, &result, nullptr, nullptr);
    // Read before VariantClear, which resets the type to VT_EMPTY. A value of another type fails
    // even if it would convert to true.
    const bool bTrue = V_VT(&result) == VT_BOOL && V_BOOL(&result) == VARIANT_TRUE;
    VariantClear(&result);
    return SUCCEEDED(hr) && bTrue ? S_OK : E_FAIL;
}

HRESULT Pages(IUnknown* pObject)
{
    // Zeroed so that a failed call is harmless: cElems is 0, the comparison stops before pElems[0]
    // is read, and CoTaskMemFree gets a null pointer. On success the array belongs to the caller.
    CAUUID pages = {};
    const HRESULT hr = As<ISpecifyPropertyPages>(pObject)->GetPages(&pages);
    const bool bAbout = pages.cElems == 1 && pages.pElems[0] == CLSID_QxFVCallbackAbout;
    CoTaskMemFree(pages.pElems);
    return SUCCEEDED(hr) && bAbout ? S_OK : E_FAIL;
}

HRESULT PageInfo(IUnknown* pObject)
{
    // The strings of a filled PROPPAGEINFO belong to the caller. Zeroing the structure makes the
    // three frees valid for a string that was not supplied or a call that failed.
    PROPPAGEINFO info = {};
    const HRESULT hr = As<IPropertyPage>(pObject)->GetPageInfo(&info);
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    return hr;
}

// One row of the table: hold must return the sole reference to the object, and call must return
// S_OK only if the object really did its work, without keeping anything that would change the
// module's count.
struct HeldCase
{
    const char* name;
    std::function<ComPtr<IUnknown>(const ComponentDll&)> hold;
    HRESULT (*call)(IUnknown*);
};

const HeldCase kHeld[] = {
    {"transform (IMFTransform)", [](const ComponentDll& d) { return TransformAs(d, IID_IMFTransform); }, &StreamCount},
    {"transform's store (GetAttributes)",
     [](const ComponentDll& d) {
         // The transform is released when the lambda returns. The store is then held without its
         // owner, which is the state SetAndGet is meant to run in.
         ComPtr<IUnknown> pTransform = TransformAs(d, IID_IMFTransform);
         ComPtr<IMFAttributes> pStore;
         if (pTransform) As<IMFTransform>(pTransform.Get())->GetAttributes(pStore.put());
         return ComPtr<IUnknown>(pStore.Get());
     },
     &SetAndGet},
    {"automation (IQxFVCallback)", [](const ComponentDll& d) { return TransformAs(d, IID_IQxFVCallback); },
     &CallingThreadChoice},
    {"automation (IDispatch)", [](const ComponentDll& d) { return TransformAs(d, IID_IDispatch); },
     &InvokeCallingThreadChoice},
    {"pages (ISpecifyPropertyPages)",
     [](const ComponentDll& d) { return TransformAs(d, IID_ISpecifyPropertyPages); }, &Pages},
    {"transform's class factory", [](const ComponentDll& d) { return FactoryOf(d, CLSID_QxFVCallback); },
     &MakeAndDropTransform},
    {"About page's class factory", [](const ComponentDll& d) { return FactoryOf(d, CLSID_QxFVCallbackAbout); },
     &MakeAndDropPage},
    {"About page (IPropertyPage)",
     [](const ComponentDll& d) { return CreateObject(d, CLSID_QxFVCallbackAbout, IID_IPropertyPage); }, &PageInfo},
};

// GoogleTest picks this overload for the parameter in its messages; without it the structure would
// be printed as raw bytes.
void PrintTo(const HeldCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

const char* Name(HRESULT hr)
{
    return hr == S_OK ? "S_OK" : hr == S_FALSE ? "S_FALSE" : "failed";
}

class HeldObjectTest : public testing::TestWithParam<HeldCase>
{
protected:
    // Runs once before the first case. The column widths have to match those of the row that each
    // case prints at its end.
    static void SetUpTestSuite()
    {
        std::printf("%-36s %-14s %-6s %-14s %s\n", "held alone", "while held", "call", "after release",
                    "unloaded");
    }

    // IDispatch needs the type library registered; nothing reaches the real registry.
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so without both redirections the type
        // library is not registered at all.
        ASSERT_TRUE(m_classes.IsActive() && m_user.IsActive());
        // A copy of the DLL loaded elsewhere in the process would keep it mapped after this test's
        // own unload, and the final check could not succeed.
        ASSERT_EQ(nullptr, GetModuleHandleA(kDllName)) << "this program loads the DLL only in its tests";
    }

    // Both redirections are members, so they are in place before SetUp and last until the test
    // body has finished, including its type library cleanup.
    PrivateClassesRoot m_classes;
    PrivateUserHive m_user;
};

TEST_P(HeldObjectTest, HoldsTheModuleUntilItsRelease)
{
    const HeldCase& c = GetParam();
    // Loaded by this test for itself and not taken from the shared instance, so that unloading it
    // can bring the module's load count to zero.
    ComponentDll dll;
    ASSERT_NE(nullptr, dll.Handle());
    WCHAR wszPath[MAX_PATH];
    GetModuleFileNameW(dll.Handle(), wszPath, MAX_PATH);
    // Comes before the object is made because the IDispatch case is served from this registration.
    // The path is that of the DLL just loaded, so its own type library is used.
    ASSERT_EQ(S_OK, RegisterTypeLibFromPath(wszPath, FALSE));

    ComPtr<IUnknown> pHeld = c.hold(dll);
    ASSERT_TRUE(pHeld);
    // Taken before the call, and kept in a variable for the printed row. The later check after the
    // call shows that temporary objects, such as the transform a factory makes, did not upset the
    // count.
    const HRESULT hrHeld = dll.CanUnloadNow();
    const HRESULT hrCall = c.call(pHeld.Get());
    EXPECT_EQ(S_FALSE, hrHeld);
    EXPECT_EQ(S_OK, hrCall);
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow()) << "after the call";

    pHeld.Reset();
    const HRESULT hrReleased = dll.CanUnloadNow();
    EXPECT_EQ(S_OK, hrReleased);
    // Tries both platform kinds, since the registration was written for only one of them; the
    // result of the other is ignored.
    UnRegisterTypeLib(LIBID_QxFVCallbackLib, 1, 0, LOCALE_NEUTRAL, SYS_WIN32);
    UnRegisterTypeLib(LIBID_QxFVCallbackLib, 1, 0, LOCALE_NEUTRAL, SYS_WIN64);
    // The DLL may go now, as CoFreeUnusedLibraries would let it.
    ASSERT_TRUE(dll.Unload());
    // GetModuleHandleA adds no reference, so a null result means that the module has really left
    // the process, which a successful FreeLibrary alone does not show.
    const bool bUnloaded = GetModuleHandleA(kDllName) == nullptr;
    EXPECT_TRUE(bUnloaded);
    std::printf("%-36s %-14s %-6s %-14s %s\n", c.name, Name(hrHeld), Name(hrCall), Name(hrReleased),
                bUnloaded ? "yes" : "no");
}

INSTANTIATE_TEST_SUITE_P(Objects, HeldObjectTest, testing::ValuesIn(kHeld),
                         [](const testing::TestParamInfo<HeldCase>& info) {
                             // GoogleTest does not accept spaces or brackets in a test name, so
                             // only letters and digits are kept: "About page (IPropertyPage)"
                             // becomes "AboutpageIPropertyPage". Names in kHeld must still differ
                             // after this. The cast to unsigned char keeps isalnum defined for
                             // negative char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });
}
