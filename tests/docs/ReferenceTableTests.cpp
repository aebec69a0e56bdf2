// The user's reference (docs/reference.md) against the code: its tables of
// DISPIDs, vtable methods and result codes against the type library the DLL carries, its
// settings keys against the header and a transform's store after a reset,
// its host options against mfhost's usage text, the interface an object of
// both callback interfaces is called through against a frame through the DLL. Each table must name
// everything there is, and nothing that is not.
#include "HostOptions.h"

#include "support/ComponentDll.h"
#include "support/FramePush.h"
#include "support/MediaBuilders.h"
#include "support/TestCallback.h"

#include "QxFVCallback.h"

#include <gtest/gtest.h>
#include <mferror.h>
#include <oleauto.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using Row = std::vector<std::string>;

// Backticks are stripped along with blanks and carriage returns, so a cell written as code
// compares equal to the bare name. Text made up only of such characters gives an empty string.
std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r`");
    size_t last = text.find_last_not_of(" \t\r`");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The rows (header and rule left out) of the first table after the heading.
std::vector<Row> TableAfter(const std::string& heading)
{
    std::ifstream file(QX_REFERENCE_PATH);
    EXPECT_TRUE(file.good()) << "cannot read " << QX_REFERENCE_PATH;
    std::vector<Row> rows;
    bool bInSection = false, bInTable = false;
    int tableLine = 0;
    for (std::string line; std::getline(file, line);)
    {
        // The third character must be a space, so a "### " subheading does not end the section.
        // "## Settings keys" is compared as "Settings keys".
        if (line.compare(0, 3, "## ") == 0)
        {
            if (bInTable) break;
            bInSection = Trim(line.substr(3)) == heading;
            continue;
        }
        if (!bInSection) continue;
        // Prose between the heading and the table is skipped, while the first line after the table
        // that does not start with a bar ends the reading.
        if (line.empty() || line[0] != '|')
        {
            if (bInTable) break;
            continue;
        }
        bInTable = true;
        // tableLine is 0 for the header and 1 for the rule, so rows are kept from the third table
        // line on.
        if (tableLine++ < 2) continue;
        Row row;
        std::string cell;
        // Cells are split at '|' that is not escaped as "\|".
        for (size_t i = 1; i < line.size(); ++i)
        {
            // A cell is stored when its closing bar is met, and the scan starts behind the opening
            // one: "| 1 | Name | get |" gives three cells. Text after the last bar is dropped, and
            // an escaped bar stays in the cell together with its backslash.
            if (line[i] == '|' && line[i - 1] != '\\')
            {
                row.push_back(Trim(cell));
                cell.clear();
            }
            else cell += line[i];
        }
        rows.push_back(row);
    }
    // Without this, a renamed heading would give callers that loop over the rows nothing to check.
    EXPECT_FALSE(rows.empty()) << "no table under ## " << heading;
    return rows;
}

std::string Narrow(const wchar_t* pszWide)
{
    char text[260] = "";
    WideCharToMultiByte(CP_ACP, 0, pszWide, -1, text, sizeof(text), nullptr, nullptr);
    return text;
}

class TypeLibrary
{
public:
    // REGKIND_NONE loads the library without registering it, so the test leaves the machine's
    // registry alone. A constructor cannot use ASSERT, which returns a value-less result, so each
    // test checks Get() before using the library.
    TypeLibrary() { EXPECT_EQ(S_OK, LoadTypeLibEx(L"QxFVCallback.dll", REGKIND_NONE, &m_pLib)); }
    ~TypeLibrary() { if (m_pLib) m_pLib->Release(); }
    ITypeLib* Get() const { return m_pLib; }

private:
    ITypeLib* m_pLib = nullptr;
};

// A parameter's type as the generated header spells it.
std::string TypeText(ITypeInfo* pInfo, const TYPEDESC& type)
{
    switch (type.vt)
    {
    case VT_PTR: return TypeText(pInfo, *type.lptdesc) + "*";
    case VT_UNKNOWN: return "IUnknown*";
    case VT_DISPATCH: return "IDispatch*";
    case VT_VARIANT: return "VARIANT";
    case VT_BOOL: return "VARIANT_BOOL";
    case VT_R8: return "double";
    case VT_I4: return "long";
    case VT_BSTR: return "BSTR";
    case VT_USERDEFINED:
    {
        ITypeInfo* pRef = nullptr;
        if (FAILED(pInfo->GetRefTypeInfo(type.hreftype, &pRef))) return "?";
        BSTR name = nullptr;
        pRef->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        const std::string text = Narrow(name);
        SysFreeString(name);
        pRef->Release();
        return text;
    }
    default: return "VT " + std::to_string(type.vt);
    }
}

// The vtable's view of a dual interface: every parameter, [out, retval] too.
ITypeInfo* VtableInfo(ITypeInfo* pInfo)
{
    HREFTYPE ref = 0;
    ITypeInfo* pVtable = nullptr;
    if (SUCCEEDED(pInfo->GetRefTypeOfImplType(-1, &ref)) && SUCCEEDED(pInfo->GetRefTypeInfo(ref, &pVtable))) return pVtable;
    pInfo->AddRef();
    return pInfo;
}

// "put_ReceiveProcObj(IUnknown*)": the name the header gives the member's
// vtable slot, and its parameters' types.
std::string VtableMethod(ITypeInfo* pInfo, const FUNCDESC& func, const std::string& member)
{
    std::string text = func.invkind == INVOKE_PROPERTYGET ? "get_" : func.invkind == INVOKE_PROPERTYPUT ? "put_" : "";
    text += member + "(";
    for (SHORT i = 0; i < func.cParams; ++i) text += (i ? ", " : "") + TypeText(pInfo, func.lprgelemdescParam[i].tdesc);
    return text + ")";
}

// (DISPID, member, kind, vtable method) of every member IQxFVCallback adds to IDispatch.
std::set<std::tuple<long, std::string, std::string, std::string>> DispatchMembers(ITypeInfo* pDispatchInfo)
{
    std::set<std::tuple<long, std::string, std::string, std::string>> members;
    ITypeInfo* pInfo = VtableInfo(pDispatchInfo);
    TYPEATTR* pAttr = nullptr;
    if (FAILED(pInfo->GetTypeAttr(&pAttr)))
    {
        pInfo->Release();
        return members;
    }
    for (WORD i = 0; i < pAttr->cFuncs; ++i)
    {
        FUNCDESC* pFunc = nullptr;
        if (FAILED(pInfo->GetFuncDesc(i, &pFunc))) continue;
        BSTR name = nullptr;
        pInfo->GetDocumentation(pFunc->memid, &name, nullptr, nullptr, nullptr);
        const char* pszKind = pFunc->invkind == INVOKE_PROPERTYGET   ? "get"
                              : pFunc->invkind == INVOKE_PROPERTYPUT ? "put"
                                                                     : "method";
        // The inherited IUnknown and IDispatch slots carry reserved DISPIDs.
        if (pFunc->memid > 0 && pFunc->memid < 0x1000)
            members.emplace(static_cast<long>(pFunc->memid), Narrow(name), pszKind,
                            VtableMethod(pInfo, *pFunc, Narrow(name)));
        SysFreeString(name);
        pInfo->ReleaseFuncDesc(pFunc);
    }
    pInfo->ReleaseTypeAttr(pAttr);
    pInfo->Release();
    return members;
}

// The result has braces and upper-case hex digits, the form the reference must use as the
// comparison is by text. It takes 38 characters and a terminator, which fits the 40 given.
std::string GuidText(const GUID& guid)
{
    wchar_t text[40] = L"";
    StringFromGUID2(guid, text, 40);
    return Narrow(text);
}
}

TEST(Reference, DispidsAreThoseOfTheTypeLibrary)
{
    TypeLibrary library;
    ASSERT_TRUE(library.Get());
    ITypeInfo* pInfo = nullptr;
    ASSERT_EQ(S_OK, library.Get()->GetTypeInfoOfGuid(IID_IQxFVCallback, &pInfo));
    const auto actual = DispatchMembers(pInfo);
    pInfo->Release();

    std::set<std::tuple<long, std::string, std::string, std::string>> documented;
    for (const Row& row : TableAfter("IQxFVCallback"))
    {
        ASSERT_GE(row.size(), 4u);
        documented.emplace(std::stol(row[0]), row[1], row[2], row[3]);
    }
    EXPECT_EQ(actual, documented);
    EXPECT_EQ(11u, actual.size()) << "nine DISPIDs, two of them with a get and a put";
}

TEST(Reference, ResultCodesAreThoseOfTheTypeLibrary)
{
    TypeLibrary library;
    ASSERT_TRUE(library.Get());
    std::set<std::pair<std::string, long>> actual;
    for (UINT i = 0; i < library.Get()->GetTypeInfoCount(); ++i)
    {
        TYPEKIND kind;
        // Constants of all the library's enums go into one set, so a new enum there needs rows in
        // the table too.
        if (FAILED(library.Get()->GetTypeInfoType(i, &kind)) || kind != TKIND_ENUM) continue;
        ITypeInfo* pInfo = nullptr;
        ASSERT_EQ(S_OK, library.Get()->GetTypeInfo(i, &pInfo));
        TYPEATTR* pAttr = nullptr;
        ASSERT_EQ(S_OK, pInfo->GetTypeAttr(&pAttr));
        for (WORD v = 0; v < pAttr->cVars; ++v)
        {
            VARDESC* pVar = nullptr;
            ASSERT_EQ(S_OK, pInfo->GetVarDesc(v, &pVar));
            BSTR name = nullptr;
            pInfo->GetDocumentation(pVar->memid, &name, nullptr, nullptr, nullptr);
            VARIANT value;
            VariantInit(&value);
            // Converting to VT_I4 makes lVal valid whatever integer type the library stores the
            // constant as.
            VariantChangeType(&value, pVar->lpvarValue, 0, VT_I4);
            actual.emplace(Narrow(name), value.lVal);
            SysFreeString(name);
            pInfo->ReleaseVarDesc(pVar);
        }
        pInfo->ReleaseTypeAttr(pAttr);
        pInfo->Release();
    }

    std::set<std::pair<std::string, long>> documented;
    for (const Row& row : TableAfter("Result codes"))
    {
        ASSERT_GE(row.size(), 2u);
        documented.emplace(row[0], std::stol(row[1]));
    }
    EXPECT_EQ(actual, documented);
    // The header an application compiles against says the same.
    EXPECT_EQ(0, VDCALBK_ERR_OK);
    EXPECT_EQ(1, VDCALBK_ERR_DROP);
    EXPECT_EQ(100, VDCALBK_ERR_DELIVERLASTFRAME);
}

TEST(Reference, SettingsKeysAndDefaultsAreTheTransforms)
{
    // bSet: ResetToDefaults writes the default; the host's own key is absent until it sets it.
    struct Key { const char* pszName; const GUID* pGuid; bool bSet; } keys[] = {
        { "VDCALBK_ATTR_RECEIVEPROCOBJ", &VDCALBK_ATTR_RECEIVEPROCOBJ, true },
        { "VDCALBK_ATTR_CALLINSAMETHREAD", &VDCALBK_ATTR_CALLINSAMETHREAD, true },
        { "VDCALBK_ATTR_PROVIDESAMPLES", &VDCALBK_ATTR_PROVIDESAMPLES, false },
    };
    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
    ComPtr<IQxFVCallback> pControl;
    ASSERT_EQ(S_OK, pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(pControl.put())));
    ASSERT_EQ(S_OK, pControl->ResetToDefaults());
    ComPtr<IMFAttributes> pStore;
    ASSERT_EQ(S_OK, pTransform->GetAttributes(pStore.put()));

    const std::vector<Row> rows = TableAfter("Settings keys");
    EXPECT_EQ(ARRAYSIZE(keys), rows.size());
    for (const Row& row : rows)
    {
        ASSERT_GE(row.size(), 4u);
        SCOPED_TRACE(row[0]);
        const Key* pKey = nullptr;
        for (const Key& key : keys)
            if (row[0] == key.pszName) pKey = &key;
        ASSERT_TRUE(pKey) << "not a settings key of the header";
        EXPECT_EQ(GuidText(*pKey->pGuid), row[1]);
        UINT32 value = 0xFFFFFFFF;
        const HRESULT hr = pStore->GetUINT32(*pKey->pGuid, &value);
        if (!pKey->bSet && hr == MF_E_ATTRIBUTENOTFOUND)
        {
            value = 0;
        }
        else
        {
            ASSERT_EQ(S_OK, hr) << "the default is a UINT32";
        }
        EXPECT_EQ(std::stoul(row[3]), value);
    }
}

// The row of this process's architecture names the interface the shipped
// DLL calls an object of both interfaces through.
TEST(Reference, InterfaceOrderIsTheArchitecturesOwn)
{
    // Pointer size tells which row applies, so each build of the test checks only its own row.
    const std::string architecture = sizeof(void*) == 8 ? "64-bit" : "32-bit";
    std::string documented;
    for (const Row& row : TableAfter("IQxVUserCallback and IQxVUserCallback2"))
    {
        if (row.size() >= 2 && row[0] == architecture) documented = row[1];
    }
    ASSERT_FALSE(documented.empty()) << "no row for " << architecture;

    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
    ComPtr<IMFAttributes> pStore;
    ASSERT_EQ(S_OK, pTransform->GetAttributes(pStore.put()));
    // RGB32 takes four bytes a pixel, so a frame is 4 * 2 * 4 = 32 bytes.
    const UINT32 kWidth = 4, kHeight = 2, cbFrame = kWidth * kHeight * 4;
    ASSERT_EQ(S_OK, pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight).Get(), 0));
    ASSERT_EQ(S_OK, pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight).Get(), 0));
    ComPtr<TestCallback> pCallback = TestCallback::Create(TestCallback::Exposes::Both);
    ASSERT_EQ(S_OK, pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown()));
    EXPECT_EQ(S_OK, PushFrame(pTransform.Get(), MakeSample(PatternBytes(cbFrame, 1)).Get(), MakeEmptySample(cbFrame).Get()));
    const std::vector<CallRecord> calls = pCallback->Calls();
    // Exactly one call is expected for the one frame; a second would mean the object was called
    // through both interfaces. It also guards the index below.
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(documented, calls[0].nInterface == 2 ? "IQxVUserCallback2" : "IQxVUserCallback");
    // Puts a number where the interface pointer was, so the store no longer refers to the callback
    // when the test ends.
    EXPECT_EQ(S_OK, pStore->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0));
}

TEST(Reference, HostOptionsAreThoseOfTheUsage)
{
    std::set<std::string> usage;
    std::istringstream text(CHostOptions::Usage());
    for (std::string line; std::getline(text, line);)
    {
        size_t start = line.find_first_not_of(' ');
        // Only lines whose first text is "--" declare an option; headings and continuation lines
        // are passed over.
        if (start == std::string::npos || line.compare(start, 2, "--") != 0) continue;
        // The name ends at the first blank or equals sign: "  --name=value" starts at 2, stops at
        // 8 and gives "--name". With neither present, the length runs past the end and substr
        // takes the rest of the line.
        usage.insert(line.substr(start, line.find_first_of(" =", start) - start));
    }
    std::set<std::string> documented;
    for (const Row& row : TableAfter("The host tool")) documented.insert(row.at(0));
    EXPECT_EQ(usage, documented);
}
