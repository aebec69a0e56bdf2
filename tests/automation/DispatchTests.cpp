// The automation interface through IDispatch, as a script host reaches it.
#include "automation/AutomationFixture.h"
#include "support/TestCallback.h"

namespace
{
// This helper and the ones below build VARIANTs that borrow what they point to: no string is
// copied and no reference added. They must not be cleared, and their source has to outlive the
// call.
VARIANT Bool(bool b) { VARIANT v; VariantInit(&v); V_VT(&v) = VT_BOOL; V_BOOL(&v) = b ? VARIANT_TRUE : VARIANT_FALSE; return v; }
VARIANT Int(LONG n) { VARIANT v; VariantInit(&v); V_VT(&v) = VT_I4; V_I4(&v) = n; return v; }
// A null BSTR is a valid empty string in automation, so Text(nullptr) is still text and not "no
// value".
VARIANT Text(BSTR bstr) { VARIANT v; VariantInit(&v); V_VT(&v) = VT_BSTR; V_BSTR(&v) = bstr; return v; }
VARIANT Unknown(IUnknown* p) { VARIANT v; VariantInit(&v); V_VT(&v) = VT_UNKNOWN; V_UNKNOWN(&v) = p; return v; }
VARIANT Dispatch(IDispatch* p) { VARIANT v; VariantInit(&v); V_VT(&v) = VT_DISPATCH; V_DISPATCH(&v) = p; return v; }
VARIANT Short(SHORT n) { VARIANT v; VariantInit(&v); V_VT(&v) = VT_I2; V_I2(&v) = n; return v; }
VARIANT OfType(VARTYPE vt) { VARIANT v; VariantInit(&v); V_VT(&v) = vt; return v; }
// The form in which script engines pass a variable: the VARIANT holds the address of another one,
// which must stay alive during the call.
VARIANT RefTo(VARIANT* p) { VARIANT v; VariantInit(&v); V_VT(&v) = VT_BYREF | VT_VARIANT; V_VARIANTREF(&v) = p; return v; }

// Release returns the count left after undoing the AddRef, so the object ends as it began. The
// number is exact only while no other thread holds or drops references.
ULONG RefCount(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

using AutomationDispatch = AutomationTest;

// COM requires one IUnknown pointer per object, whichever interface is asked. The test also goes
// back from each interface to IMFTransform, and then checks that they share a lifetime.
TEST_F(AutomationDispatch, InterfacesShareOneIdentity)
{
    ComPtr<ISpecifyPropertyPages> pPages;
    ASSERT_EQ(S_OK, m_pTransform->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(pPages.put())));
    // Type information called with the IDispatch pointer uses its vtable for the custom members
    // too, so the two pointers must be equal and not merely belong to one object.
    EXPECT_EQ(static_cast<IDispatch*>(m_pAutomation.Get()), m_pDispatch.Get());

    IUnknown* const pIdentity = m_pTransform.Get();
    for (IUnknown* pFrom : { static_cast<IUnknown*>(m_pAutomation.Get()), static_cast<IUnknown*>(pPages.Get()) })
    {
        ComPtr<IUnknown> pUnknown;
        ASSERT_EQ(S_OK, pFrom->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pUnknown.put())));
        EXPECT_EQ(pIdentity, pUnknown.Get());
        ComPtr<IMFTransform> pBack;
        EXPECT_EQ(S_OK, pFrom->QueryInterface(IID_IMFTransform, reinterpret_cast<void**>(pBack.put())));
    }

    // One count for all of them: the last release of any destroys the object.
    m_pTransform.Reset();
    // The fixture's other references go as well, attribute store included, until m_pAutomation
    // alone keeps the object alive. The DLL must then still refuse to unload.
    m_pStore.Reset();
    m_pDispatch.Reset();
    pPages.Reset();
    EXPECT_EQ(S_FALSE, ComponentDll::Instance().CanUnloadNow());
    m_pAutomation.Reset();
    // S_OK needs every object of the DLL to be gone, so a reference leaked by this test or by an
    // earlier one would show here.
    EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow());
}

TEST_F(AutomationDispatch, TypeInformation)
{
    UINT cTypeInfo = 0;
    EXPECT_EQ(S_OK, m_pDispatch->GetTypeInfoCount(&cTypeInfo));
    EXPECT_EQ(1u, cTypeInfo);
    EXPECT_EQ(E_POINTER, m_pDispatch->GetTypeInfoCount(nullptr));

    ComPtr<ITypeInfo> pTypeInfo;
    ASSERT_EQ(S_OK, m_pDispatch->GetTypeInfo(0, 0, pTypeInfo.put()));
    TYPEATTR* pAttr = nullptr;
    ASSERT_EQ(S_OK, pTypeInfo->GetTypeAttr(&pAttr));
    EXPECT_EQ(IID_IQxFVCallback, pAttr->guid);
    // The TYPEATTR belongs to the type information and has to go back through ReleaseTypeAttr, not
    // through a general free function.
    pTypeInfo->ReleaseTypeAttr(pAttr);
    ComPtr<ITypeInfo2> pTypeInfo2;
    EXPECT_EQ(S_OK, pTypeInfo->QueryInterface(IID_ITypeInfo2, reinterpret_cast<void**>(pTypeInfo2.put())));

    // A raw pointer, because its junk starting value must never be released, as a smart pointer
    // would do.
    ITypeInfo* pOther = reinterpret_cast<ITypeInfo*>(0x1);
    EXPECT_EQ(DISP_E_BADINDEX, m_pDispatch->GetTypeInfo(1, 0, &pOther));
    EXPECT_EQ(E_POINTER, m_pDispatch->GetTypeInfo(0, 0, nullptr));
}

struct NameCase
{
    const WCHAR* name;
    DISPID expected;
};

// Names are matched without regard to case, but only as a whole: an added letter or an empty name
// is unknown. Scripts and compiled clients depend on these numbers, so they must not change.
TEST_F(AutomationDispatch, EveryMemberNameHasItsDispid)
{
    const NameCase cases[] = {
        { L"ReceiveProcObj", 1 }, { L"InputPalette", 2 }, { L"OutputPalette", 3 },
        { L"CurrentPosition", 4 }, { L"CurrentFramePosition", 5 }, { L"CallInSameThread", 6 },
        { L"ResetToDefaults", 7 }, { L"LoadAttributes", 8 }, { L"SaveAttributes", 9 },
        // Not in the cache's exact form: answered by the type information.
        { L"callinsamethread", 6 }, { L"RECEIVEPROCOBJ", 1 },
        { L"NoSuchMember", DISPID_UNKNOWN }, { L"CallInSameThreadX", DISPID_UNKNOWN }, { L"", DISPID_UNKNOWN },
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "name " << static_cast<const void*>(c.name));
        LPOLESTR names[] = { const_cast<LPOLESTR>(c.name) };
        // A starting value that no case expects, so an unknown name passes only if DISPID_UNKNOWN
        // was really written.
        DISPID dispId = 12345;
        const HRESULT hr = m_pDispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &dispId);
        EXPECT_EQ(c.expected == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK, hr);
        EXPECT_EQ(c.expected, dispId);
    }
}

// With several names, the first is the member and the rest are its arguments. One unknown argument
// fails the call as a whole, yet each slot is still filled: 4 for the member and DISPID_UNKNOWN
// for the argument.
TEST_F(AutomationDispatch, SeveralNamesGoToTheTypeInformation)
{
    LPOLESTR names[] = { const_cast<LPOLESTR>(L"CurrentPosition"), const_cast<LPOLESTR>(L"NoSuchArgument") };
    DISPID dispIds[2] = { 0, 0 };
    EXPECT_EQ(DISP_E_UNKNOWNNAME, m_pDispatch->GetIDsOfNames(IID_NULL, names, 2, 0, dispIds));
    EXPECT_EQ(4, dispIds[0]);
    EXPECT_EQ(DISPID_UNKNOWN, dispIds[1]);
}

// Member 6 is CallInSameThread. Each put is checked twice, through the property and in the
// attribute store, since hosts can read the setting from either.
TEST_F(AutomationDispatch, PropertiesReadBackWhatWasPut)
{
    CVariant result;
    ASSERT_EQ(S_OK, InvokeMember(m_pDispatch.Get(), 6, DISPATCH_PROPERTYPUT, { Bool(false) }, nullptr));
    ASSERT_EQ(S_OK, InvokeMember(m_pDispatch.Get(), 6, DISPATCH_PROPERTYGET, {}, &result));
    EXPECT_EQ(VT_BOOL, V_VT(&result.Get()));
    EXPECT_EQ(VARIANT_FALSE, V_BOOL(&result.Get()));
    // Neither 0 nor 1, so the comparison fails if GetUINT32 leaves it untouched.
    UINT32 stored = 99;
    EXPECT_EQ(S_OK, m_pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &stored));
    EXPECT_EQ(0u, stored);

    // A number is coerced by the type information; any non-zero value is TRUE.
    ASSERT_EQ(S_OK, InvokeMember(m_pDispatch.Get(), 6, DISPATCH_PROPERTYPUT, { Int(1) }, nullptr));
    EXPECT_EQ(S_OK, m_pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &stored));
    EXPECT_EQ(1u, stored);
    // A second holder, so the value checked below cannot be left over from the first read.
    CVariant again;
    ASSERT_EQ(S_OK, InvokeMember(m_pDispatch.Get(), 6, DISPATCH_PROPERTYGET, {}, &again));
    EXPECT_EQ(VARIANT_TRUE, V_BOOL(&again.Get()));
}

// The argument checks are the platform's: the transform answers what its type
// information answers (counts are checked more or less strictly by platforms).
const HRESULT kAsTypeInformation = 0x7FFFFFFF;

// One call and its expected answer. args borrows its pointers, so the objects and strings behind
// them must be declared before the table.
struct InvokeCase
{
    const char* name;
    DISPID dispId;
    WORD wFlags;
    std::vector<VARIANT> args;
    HRESULT expected;
    VARTYPE resultType;  // VT_EMPTY: no result looked at
};

// All cases run in order on one transform, and each is made twice, so every call must be
// repeatable. SaveAttributes stands before LoadAttributes to give the load something to read.
TEST_F(AutomationDispatch, InvokeChecksArgumentTypesAndCounts)
{
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    std::vector<BYTE> palette(1024, 0x11);
    CVariant paletteArg;
    MakeByteArray(palette, &paletteArg);
    // Owns the string that the text case only borrows, and frees it when the test ends.
    CVariant textArg;
    V_VT(&textArg) = VT_BSTR;
    V_BSTR(&textArg) = SysAllocString(L"neither");

    const InvokeCase cases[] = {
        { "ReceiveProcObj put", 1, DISPATCH_PROPERTYPUT, { Unknown(pCallback->Unknown()) }, S_OK, VT_EMPTY },
        { "ReceiveProcObj put, number", 1, DISPATCH_PROPERTYPUT, { Int(5) }, DISP_E_TYPEMISMATCH, VT_EMPTY },
        { "InputPalette get", 2, DISPATCH_PROPERTYGET, {}, E_INVALIDARG, VT_EMPTY },
        { "OutputPalette get", 3, DISPATCH_PROPERTYGET, {}, E_INVALIDARG, VT_EMPTY },
        { "OutputPalette put, bytes", 3, DISPATCH_PROPERTYPUT, { paletteArg.Get() }, S_OK, VT_EMPTY },
        { "OutputPalette put, number", 3, DISPATCH_PROPERTYPUT, { Int(7) }, E_INVALIDARG, VT_EMPTY },
        { "CurrentPosition get", 4, DISPATCH_PROPERTYGET, {}, S_OK, VT_R8 },
        { "CurrentPosition get, index", 4, DISPATCH_PROPERTYGET, { Int(1) }, DISP_E_NOTACOLLECTION, VT_EMPTY },
        { "CurrentFramePosition get", 5, DISPATCH_PROPERTYGET, {}, S_OK, VT_I4 },
        { "CallInSameThread put", 6, DISPATCH_PROPERTYPUT, { Bool(true) }, S_OK, VT_EMPTY },
        { "CallInSameThread put, text", 6, DISPATCH_PROPERTYPUT, { Text(V_BSTR(&textArg)) }, DISP_E_TYPEMISMATCH, VT_EMPTY },
        { "CallInSameThread put, object", 6, DISPATCH_PROPERTYPUT, { Unknown(pCallback->Unknown()) },
          DISP_E_TYPEMISMATCH, VT_EMPTY },
        { "CallInSameThread put, two values", 6, DISPATCH_PROPERTYPUT, { Bool(true), Bool(true) },
          kAsTypeInformation, VT_EMPTY },
        { "CallInSameThread get", 6, DISPATCH_PROPERTYGET, {}, S_OK, VT_BOOL },
        { "ResetToDefaults", 7, DISPATCH_METHOD, {}, S_OK, VT_EMPTY },
        { "ResetToDefaults, extra argument", 7, DISPATCH_METHOD, { Int(1) }, kAsTypeInformation, VT_EMPTY },
        { "SaveAttributes", 9, DISPATCH_METHOD, {}, S_OK, VT_EMPTY },
        { "LoadAttributes", 8, DISPATCH_METHOD, {}, S_OK, VT_EMPTY },
        { "no such member", 42, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, VT_EMPTY },
    };
    for (const InvokeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Separate results for the two routes, made anew in each round so that nothing carries
        // over from the previous case.
        CVariant result, direct;
        const HRESULT hr = InvokeMember(m_pDispatch.Get(), c.dispId, c.wFlags, c.args, &result);
        // The reference answer: the same arguments go to the type information directly. Both calls
        // reach the same transform, so a put takes effect twice.
        const HRESULT hrDirect = InvokeThroughTypeInfo(m_pDispatch.Get(), c.dispId, c.wFlags, c.args, &direct);
        EXPECT_EQ(hrDirect, hr) << std::hex << hr;
        // Cases such as two values for CallInSameThread have no fixed code, because platforms
        // differ there. For them, agreement between both routes is the whole check.
        if (c.expected != kAsTypeInformation)
        {
            EXPECT_EQ(c.expected, hr) << std::hex << hr;
        }
        if (c.resultType != VT_EMPTY)
        {
            EXPECT_EQ(c.resultType, V_VT(&result.Get()));
        }
    }
}

// One way of writing to ReceiveProcObj. bBound tells whether the callback object from before the
// call is still held after it.
struct ScriptBindCase
{
    const char* name;
    WORD wFlags;
    std::vector<VARIANT> args;
    HRESULT expected;
    bool bBound;  // afterwards; a refused put leaves the earlier binding
};

// ReceiveProcObj as scripts write it: VBScript's Set is a put by reference,
// and Nothing, Null, an empty variable or 0 stores "no object".
TEST_F(AutomationDispatch, ScriptsBindAndUnbindTheCallbackObject)
{
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    // An object of no callback interface: accepted, never called.
    ComPtr<TestCallback> pOther = TestCallback::Create(TestCallback::Exposes::Neither);
    // Declared outside the table because RefTo stores its address, and the "Null by reference"
    // case reads through it later.
    VARIANT null = OfType(VT_NULL);
    const WORD kPut = DISPATCH_PROPERTYPUT, kPutRef = DISPATCH_PROPERTYPUTREF;
    // Zero is the only number that unbinds: Int(0) and Short(0) are accepted, while Int(5) is a
    // type mismatch and keeps the old object. An empty string is refused in the same way, although
    // empty and null values are not.
    const ScriptBindCase cases[] = {
        { "put", kPut, { Unknown(pCallback->Unknown()) }, S_OK, true },
        { "Set (put by reference)", kPutRef, { Unknown(pCallback->Unknown()) }, S_OK, true },
        { "Nothing", kPutRef, { Dispatch(nullptr) }, S_OK, false },
        { "Null", kPut, { OfType(VT_NULL) }, S_OK, false },
        { "empty", kPut, { OfType(VT_EMPTY) }, S_OK, false },
        { "0 from JScript", kPut, { Int(0) }, S_OK, false },
        { "0 from VBScript", kPut, { Short(0) }, S_OK, false },
        { "Null by reference", kPut, { RefTo(&null) }, S_OK, false },
        { "another number", kPut, { Int(5) }, DISP_E_TYPEMISMATCH, true },
        { "text", kPut, { Text(nullptr) }, DISP_E_TYPEMISMATCH, true },
        { "no value", kPut, {}, DISP_E_BADPARAMCOUNT, true },
        { "two values", kPutRef, { OfType(VT_NULL), OfType(VT_NULL) }, DISP_E_BADPARAMCOUNT, true },
    };
    // The baseline, taken before the first binding. The table's VARIANTs add no references, so any
    // count above this one is held by the transform.
    const ULONG cUnbound = RefCount(pCallback->Unknown());
    for (const ScriptBindCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts with the object bound. Otherwise a refused put after an unbinding one
        // could not show that it leaves the binding alone.
        ASSERT_EQ(S_OK, m_pAutomation->put_ReceiveProcObj(pCallback->Unknown()));
        EXPECT_EQ(c.expected, InvokeMember(m_pDispatch.Get(), 1, c.wFlags, c.args, nullptr));
        // Compared with "greater than" so the test does not depend on how many references one
        // binding takes. It must come before the GetUnknown below, which adds a reference of its
        // own.
        EXPECT_EQ(c.bBound, RefCount(pCallback->Unknown()) > cUnbound);
        ComPtr<IUnknown> pStored;
        // The attribute store has to agree with the reference count: a refused put leaves the
        // stored object, and an accepted "no object" removes it.
        EXPECT_EQ(c.bBound, SUCCEEDED(m_pStore->GetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, IID_IUnknown,
                                                           reinterpret_cast<void**>(pStored.put()))));
    }

    // An object of neither interface replaces the bound one.
    ASSERT_EQ(S_OK, m_pAutomation->put_ReceiveProcObj(pCallback->Unknown()));
    EXPECT_EQ(S_OK, InvokeMember(m_pDispatch.Get(), 1, kPutRef, { Unknown(pOther->Unknown()) }, nullptr));
    // Exactly the baseline again: replacing the object drops every reference to the old one, even
    // though the new one has no callback to call.
    EXPECT_EQ(cUnbound, RefCount(pCallback->Unknown()));
    EXPECT_EQ(S_OK, m_pAutomation->put_ReceiveProcObj(nullptr)) << "a null pointer unbinds";
}

// No frame has gone through yet, so both positions are zero and not an error. Member 4 gives
// seconds as a double, member 5 a frame number as a 32-bit integer.
TEST_F(AutomationDispatch, PositionsOfANewTransformAreZero)
{
    CVariant seconds, frames;
    ASSERT_EQ(S_OK, InvokeMember(m_pDispatch.Get(), 4, DISPATCH_PROPERTYGET, {}, &seconds));
    ASSERT_EQ(S_OK, InvokeMember(m_pDispatch.Get(), 5, DISPATCH_PROPERTYGET, {}, &frames));
    EXPECT_EQ(0.0, V_R8(&seconds.Get()));
    EXPECT_EQ(0, V_I4(&frames.Get()));
}
}
