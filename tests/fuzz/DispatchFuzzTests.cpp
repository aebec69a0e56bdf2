// Random IDispatch calls on the transform as a careless script host makes
// them: any DISPID and flags, zero to four arguments of any type, named or
// not, with and without result, exception and argument-error out pointers;
// and name lookups of any names and counts. Every call answers S_OK or a
// failure, every string and result is freed, and afterwards the transform
// and the application's object are held by nobody else and the module can
// unload.
#include "fuzz/FuzzRun.h"
#include "fuzz/VariantPool.h"
#include "com/Registry.h"
#include "QxFVCallback.h"
#include "support/ComponentDll.h"
#include "support/PrivateClassesRoot.h"
#include "support/PrivateUserHive.h"
#include "support/TestCallback.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

namespace
{
// A name and the DISPID that a lookup of it must return.
struct Member
{
    const OLECHAR* pszName;
    DISPID dispId;
};
const Member kMembers[] = { { L"ReceiveProcObj", 1 },  { L"InputPalette", 2 },         { L"OutputPalette", 3 },
                            { L"CurrentPosition", 4 }, { L"CurrentFramePosition", 5 }, { L"CallInSameThread", 6 },
                            { L"ResetToDefaults", 7 }, { L"LoadAttributes", 8 },       { L"SaveAttributes", 9 } };
// Near misses and unrelated names. None equals a member even without regard to case, so
// MemberNamed finds nothing and no particular answer is demanded.
const OLECHAR* const kOtherNames[] = { L"",      L"pVal",         L"newVal",   L"pbVal",   L"QueryInterface",
                                       L"Invoke", L"ReceiveProc", L"Position", L"OutputPalette ",
                                       L"CallInSameThreadX" };
// Reserved ids and values outside the members' range of 1 to 9.
const DISPID kOtherIds[] = { 0, -1, DISPID_PROPERTYPUT, DISPID_NEWENUM, DISPID_EVALUATE, 10, 100, 0x60000000,
                             0x7FFFFFFF };
// Single kinds of call, the pairs that hosts combine when they cannot tell a method from a
// property, and no kind at all.
const WORD kFlags[] = { DISPATCH_METHOD,      DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT,
                        DISPATCH_PROPERTYPUTREF, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                        DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF, 0 };
const TestCallback::Exposes kExposes[] = { TestCallback::Exposes::Callback, TestCallback::Exposes::Callback2,
                             TestCallback::Exposes::Neither };
// A single member name must resolve under each of these, since the check in LookUpNames does not
// look at the locale.
const LCID kLocales[] = { LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, 0, 0x0409, 0x040C, 0x12345678 };

// Summed over all cases and printed at the end, to show how many random calls got as far as S_OK.
struct Tally
{
    int cInvokes = 0, cInvokesOk = 0, cLookups = 0, cLookupsOk = 0;
};

// Draws 3 to 5 fall to the default, so plain member names come up more often than each other kind.
std::wstring RandomName(std::mt19937& random)
{
    switch (FuzzRun::Between(random, 0, 5))
    {
    case 0: return FuzzRun::OneOf(random, kOtherNames);
    case 1:  // a member in another case: the platform looks it up
    {
        std::wstring name = FuzzRun::OneOf(random, kMembers).pszName;
        // Flips the case of letters picked one by one: R becomes r, and e becomes E.
        for (wchar_t& c : name)
            if (FuzzRun::Between(random, 0, 1)) c = static_cast<wchar_t>(std::towupper(c) == c ? std::towlower(c) : std::towupper(c));
        return name;
    }
    case 2:  // random characters, now and then very long
    {
        // A draw of 0 makes the long name, 1 or 2 the short one. The letter a only sets the
        // length; the next line replaces it.
        std::wstring name(FuzzRun::Between(random, 0, 2) ? FuzzRun::Between(random, 1, 40) : FuzzRun::Between(random, 200, 2000), L'a');
        // Starts at 1 because a zero character would end the name early for the callee.
        for (wchar_t& c : name) c = static_cast<wchar_t>(FuzzRun::Between(random, 1, 0xFFFF));
        return name;
    }
    default: return FuzzRun::OneOf(random, kMembers).pszName;
    }
}

// Ignores case as IDispatch name lookup does, so a member name with flipped letters still has a
// known DISPID.
const Member* MemberNamed(const std::wstring& name)
{
    for (const Member& member : kMembers)
        if (_wcsicmp(member.pszName, name.c_str()) == 0) return &member;
    return nullptr;
}

void LookUpNames(std::mt19937& random, IDispatch* pDispatch, Tally& tally)
{
    const UINT cNames = FuzzRun::Between(random, 0, 4);
    // The platform reads the first name even when asked for none.
    std::vector<std::wstring> names(cNames ? cNames : 1);
    for (std::wstring& name : names) name = RandomName(random);
    std::vector<LPOLESTR> pointers;
    // The call wants writable strings. For an empty name this points at its terminator, and names
    // must not change while the pointers are in use.
    for (std::wstring& name : names) pointers.push_back(&name[0]);
    // One slot per name, so at least one even for a count of zero. The start value is no member's
    // DISPID, so a slot left unwritten cannot pass the check below.
    std::vector<DISPID> ids(names.size(), 12345);

    const HRESULT hr =
        pDispatch->GetIDsOfNames(IID_NULL, pointers.data(), cNames, FuzzRun::OneOf(random, kLocales), ids.data());
    ++tally.cLookups;
    EXPECT_TRUE(hr == S_OK || FAILED(hr)) << std::hex << hr;
    if (hr == S_OK) ++tally.cLookupsOk;
    // Only a lookup of exactly one member name has a certain answer. In a longer list the later
    // names are taken as parameters of the first, so success depends on the mix.
    const Member* pMember = cNames == 1 ? MemberNamed(names[0]) : nullptr;
    if (!pMember) return;
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(pMember->dispId, ids[0]);
}

// Draws 2 to 4 choose a real member, so that many calls get past the DISPID check; the rest use
// odd ids or any 32-bit value.
DISPID RandomDispId(std::mt19937& random)
{
    switch (FuzzRun::Between(random, 0, 4))
    {
    case 0: return FuzzRun::OneOf(random, kOtherIds);
    case 1: return static_cast<DISPID>(random());
    default: return static_cast<DISPID>(FuzzRun::Between(random, 1, 9));
    }
}

WORD RandomFlags(std::mt19937& random)
{
    // Only a draw of 0 gives arbitrary bits; otherwise the flags come from the table.
    return FuzzRun::Between(random, 0, 5) ? FuzzRun::OneOf(random, kFlags)
                                          : static_cast<WORD>(FuzzRun::Between(random, 0, 0xFFFF));
}

// Names the arguments: none, the put's value, or any DISPIDs.
std::vector<DISPID> RandomNamedArgs(std::mt19937& random, UINT cArgs)
{
    if (cArgs == 0) return {};
    switch (FuzzRun::Between(random, 0, 3))
    {
    case 0: return {};
    case 1:
    {
        // At least one name and at most one per argument, so the named count never exceeds the
        // argument count.
        std::vector<DISPID> named(FuzzRun::Between(random, 1, cArgs));
        for (DISPID& id : named) id = FuzzRun::Between(random, 0, 1) ? DISPID_PROPERTYPUT : RandomDispId(random);
        return named;
    }
    // The form a property put requires: its new value is named DISPID_PROPERTYPUT.
    default: return { DISPID_PROPERTYPUT };
    }
}

void FreeExcepInfo(EXCEPINFO& excepInfo)
{
    // The deferred callback may supply the strings, so it runs before they are freed. A structure
    // that was never filled is all null, and freeing null strings does nothing.
    if (excepInfo.pfnDeferredFillIn) excepInfo.pfnDeferredFillIn(&excepInfo);
    SysFreeString(excepInfo.bstrSource);
    SysFreeString(excepInfo.bstrDescription);
    SysFreeString(excepInfo.bstrHelpFile);
}

// A read of a readable property with nothing else asked answers its value.
VARTYPE ReadableType(DISPID dispId)
{
    // VT_EMPTY stands for no expectation: the DISPID is not one of the three properties whose read
    // is checked.
    switch (dispId)
    {
    case 4: return VT_R8;
    case 5: return VT_I4;
    case 6: return VT_BOOL;
    default: return VT_EMPTY;
    }
}

void InvokeRandom(std::mt19937& random, IDispatch* pDispatch, VariantPool& pool, Tally& tally)
{
    const DISPID dispId = RandomDispId(random);
    const WORD wFlags = RandomFlags(random);
    std::vector<VARIANT> args(FuzzRun::Between(random, 0, 4));
    // The arguments are not cleared in this function; the pool they come from outlives the call.
    for (VARIANT& arg : args) arg = pool.Any(random);
    std::vector<DISPID> named = RandomNamedArgs(random, static_cast<UINT>(args.size()));
    // Empty lists are passed as null pointers with a count of zero.
    DISPPARAMS params = { args.empty() ? nullptr : args.data(), named.empty() ? nullptr : named.data(),
                          static_cast<UINT>(args.size()), static_cast<UINT>(named.size()) };

    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excepInfo = {};
    UINT uArgErr = 0xFFFFFFFF;
    const bool bResult = FuzzRun::Between(random, 0, 3) != 0;
    const bool bExcepInfo = FuzzRun::Between(random, 0, 1) != 0;
    const bool bArgErr = FuzzRun::Between(random, 0, 1) != 0;
    const HRESULT hr = pDispatch->Invoke(dispId, IID_NULL, FuzzRun::OneOf(random, kLocales), wFlags, &params,
                                         bResult ? &result : nullptr, bExcepInfo ? &excepInfo : nullptr,
                                         bArgErr ? &uArgErr : nullptr);
    ++tally.cInvokes;
    // Success codes other than S_OK, such as S_FALSE, count as errors here.
    EXPECT_TRUE(hr == S_OK || FAILED(hr)) << std::hex << hr << " DISPID " << std::dec << dispId;
    if (hr == S_OK) ++tally.cInvokesOk;
    const VARTYPE readable = ReadableType(dispId);
    // The answer is certain only for a pure property read with no arguments and somewhere to put
    // the value. Without arguments there are no named ones either.
    if (readable != VT_EMPTY && wFlags == DISPATCH_PROPERTYGET && args.empty() && bResult)
    {
        EXPECT_EQ(S_OK, hr) << "DISPID " << dispId;
        EXPECT_EQ(readable, V_VT(&result));
    }
    // Also right when no result was asked for or the call failed early, since the variant was
    // initialised as empty.
    VariantClear(&result);
    FreeExcepInfo(excepInfo);
}

// One case is a fresh callback and transform, a few random calls, then a count of the references
// left.
void RunCase(std::mt19937& random, Tally& tally)
{
    ComPtr<TestCallback> pCallback = TestCallback::Create(FuzzRun::OneOf(random, kExposes));
    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
    ComPtr<IDispatch> pDispatch;
    ASSERT_EQ(S_OK, pTransform->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pDispatch.put())));
    {
        // A draw of 0 gives the pool no application object. The inner scope ends the pool before
        // the references are counted, so it cannot add to them.
        VariantPool pool(FuzzRun::Between(random, 0, 3) ? pCallback->Unknown() : nullptr);
        // The calls share one transform, so a later call meets whatever state an earlier one left.
        for (UINT32 n = FuzzRun::Between(random, 1, 4); n > 0; --n)
        {
            if (FuzzRun::Between(random, 0, 3) == 0) LookUpNames(random, pDispatch.Get(), tally);
            else InvokeRandom(random, pDispatch.Get(), pool, tally);
        }
    }
    // Nothing the calls did still holds the transform or the application's object.
    pTransform->AddRef();
    // The two are pTransform and pDispatch, which count on the same object. Release reports what
    // remains after undoing the AddRef above.
    EXPECT_EQ(2u, pTransform->Release());
    // The transform may still hold the callback it was given, so both pointers to it go before the
    // callback is counted; the one reference then left is pCallback.
    pDispatch.Reset();
    pTransform.Reset();
    pCallback->Unknown()->AddRef();
    EXPECT_EQ(1u, pCallback->Unknown()->Release());
}

TEST(DispatchFuzz, RandomInvokesAndNameLookups)
{
    // The type library the calls are served from, registered where only this
    // program sees it, and settings saved where no other program looks.
    PrivateClassesRoot classes;
    PrivateUserHive hive;
    ASSERT_TRUE(classes.IsActive() && hive.IsActive());
    WCHAR wszPath[MAX_PATH];
    GetModuleFileNameW(ComponentDll::Instance().Handle(), wszPath, MAX_PATH);
    // Needed before the first case, as name lookups and invokes are served from the registered
    // type library.
    ASSERT_EQ(S_OK, RegisterTypeLibFromPath(wszPath, FALSE));

    Tally tally;
    const int cCases = FuzzRun::Cases("DispatchFuzz", 30000, 1000, [&tally](std::mt19937& random, uint32_t seed) {
        // Puts the seed into each failure message, so the failing case can be identified.
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        RunCase(random, tally);
    });
    // Asked after the cases, when each has released its own objects.
    EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow());
    std::printf("dispatch: %d cases, %d invokes (%d S_OK), %d name lookups (%d S_OK)\n", cCases, tally.cInvokes,
                tally.cInvokesOk, tally.cLookups, tally.cLookupsOk);
}
}
