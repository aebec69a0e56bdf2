/*
 * Prepares the automation tests' surroundings and makes their late-bound calls. Before the first
 * test, a global environment sets up the private registry roots and registers the type library
 * found in the component DLL, which stays in place until the program ends. InvokeMember turns a
 * plain argument list into the form IDispatch expects and unwraps exceptions.
 * InvokeThroughTypeInfo sends the same call through InvokeMember to a small forwarding object, so
 * both routes share argument layout and error mapping, and a difference in their answers comes
 * from the object's own Invoke.
 */
#include "automation/AutomationFixture.h"

#include "com/Registry.h"
#include "support/PrivateClassesRoot.h"
#include "support/PrivateUserHive.h"

#include <algorithm>
#include <cstring>

namespace
{
class TypeLibraryEnvironment : public testing::Environment
{
public:
    // Both private roots must be active before the registration, or it would write to the user's
    // real settings. The assertion leaves SetUp at that point when either is not.
    void SetUp() override
    {
        m_pClasses = new PrivateClassesRoot();
        m_pUser = new PrivateUserHive();
        ASSERT_TRUE(m_pClasses->IsActive() && m_pUser->IsActive());
        WCHAR wszPath[MAX_PATH];
        GetModuleFileNameW(ComponentDll::Instance().Handle(), wszPath, MAX_PATH);
        ASSERT_EQ(S_OK, RegisterTypeLibFromPath(wszPath, FALSE));
    }

    // Undone in reverse order of creation. After a SetUp that stopped early this still works,
    // since deleting a null pointer does nothing.
    void TearDown() override
    {
        delete m_pUser;
        delete m_pClasses;
    }

private:
    PrivateClassesRoot* m_pClasses = nullptr;
    PrivateUserHive* m_pUser = nullptr;
};

// Runs during static initialisation, ahead of the tests. GoogleTest takes ownership of the
// environment and deletes it; the variable exists only to make the call happen.
testing::Environment* const g_pTypeLibrary = testing::AddGlobalTestEnvironment(new TypeLibraryEnvironment);
}

// Overwrites *pValue without clearing it, so pass an empty VARIANT. The caller owns the array
// afterwards; VariantClear, as in CVariant, frees it. An empty vector gives an array of no
// elements.
void MakeByteArray(const std::vector<BYTE>& bytes, VARIANT* pValue, LONG lLbound)
{
    SAFEARRAYBOUND bound = { static_cast<ULONG>(bytes.size()), lLbound };
    SAFEARRAY* pArray = SafeArrayCreate(VT_UI1, 1, &bound);
    void* pData = nullptr;
    if (pArray && SUCCEEDED(SafeArrayAccessData(pArray, &pData)))
    {
        if (!bytes.empty()) std::memcpy(pData, bytes.data(), bytes.size());
        SafeArrayUnaccessData(pArray);
    }
    V_VT(pValue) = VT_ARRAY | VT_UI1;
    V_ARRAY(pValue) = pArray;
}

// args is taken by value, so the reversal leaves the caller's list alone. The VARIANTs are copied
// bit by bit: strings and objects in them stay the caller's and are not released here.
HRESULT InvokeMember(IDispatch* pDispatch, DISPID dispId, WORD wFlags, std::vector<VARIANT> args, VARIANT* pResult,
                     EXCEPINFO* pExcepInfo)
{
    std::reverse(args.begin(), args.end());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params = {};
    params.cArgs = static_cast<UINT>(args.size());
    params.rgvarg = args.empty() ? nullptr : args.data();
    // The named argument is rgvarg[0], which after the reversal is the last one given: for {
    // index, value } that is the value. A put without arguments names nothing, so the callee sees
    // a count of zero.
    if ((wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !args.empty())
    {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &putId;
    }
    EXCEPINFO excepInfo = {};
    UINT uArgErr = 0;
    HRESULT hr = pDispatch->Invoke(dispId, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &params, pResult,
                                   pExcepInfo ? pExcepInfo : &excepInfo, &uArgErr);
    // A failure of the member itself comes back as an exception carrying its code.
    if (hr == DISP_E_EXCEPTION) hr = (pExcepInfo ? pExcepInfo : &excepInfo)->scode;
    return hr;
}

HRESULT InvokeThroughTypeInfo(IDispatch* pDispatch, DISPID dispId, WORD wFlags, std::vector<VARIANT> args,
                              VARIANT* pResult)
{
    ComPtr<ITypeInfo> pTypeInfo;
    HRESULT hr = pDispatch->GetTypeInfo(0, 0, pTypeInfo.put());
    if (FAILED(hr)) return hr;
    // The members' own object: the type information calls through its vtable.
    class Forwarder : public IDispatch
    {
    public:
        // Holds plain pointers without references. It lives on the stack only for this one call,
        // while pTypeInfo and the caller keep both objects alive.
        Forwarder(ITypeInfo* pTypeInfo, IDispatch* pObject) : m_pTypeInfo(pTypeInfo), m_pObject(pObject) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
        // The count is fixed because the stack object must never be destroyed by a Release.
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pParams,
                                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override
        {
            // The type information calls the member through m_pObject's vtable, so that pointer
            // must be the dual interface itself. InterfacesShareOneIdentity checks that the
            // IDispatch pointer is the IQxFVCallback pointer.
            return m_pTypeInfo->Invoke(m_pObject, dispIdMember, wFlags, pParams, pVarResult, pExcepInfo, puArgErr);
        }

    private:
        ITypeInfo* m_pTypeInfo;
        IDispatch* m_pObject;
    } forwarder(pTypeInfo.Get(), pDispatch);
    return InvokeMember(&forwarder, dispId, wFlags, std::move(args), pResult);
}
