// Tracing switched on through the registry, as a user in the field does it:
// the shipped DLL, loaded afresh for each case, reads its flag word from the
// user's and the machine's TraceFlags, and a transform it makes then traces
// into c:\MorvaneTrace.txt. This program loads the DLL only here.
#include "diagnostics/TraceRegistry.h"
#include "support/ComponentDll.h"
#include "support/PrivateUserHive.h"
#include "util/RegKey.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace
{
const WCHAR kTraceFile[] = L"c:\\MorvaneTrace.txt";
const DWORD kFileTrace = 0x09;  // TRACE_ENABLE | TRACE_FILE
const DWORD kInitial = 0x10;

// HKEY_LOCAL_MACHINE of this process redirected to a private key while the
// DLL loads: the machine's own keys stay untouched.
class PrivateMachineKey
{
public:
    PrivateMachineKey()
    {
        char szPath[64];
        wsprintfA(szPath, "Software\\QxFVCallbackTests\\machine.%lu", GetCurrentProcessId());
        HKEY hKey = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, szPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr)
            != ERROR_SUCCESS)
            return;
        m_key.Attach(hKey);
        if (RegOverridePredefKey(HKEY_LOCAL_MACHINE, hKey) != ERROR_SUCCESS) m_key.Close();
    }
    ~PrivateMachineKey()
    {
        if (!m_key.Get()) return;
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegDeleteTreeA(m_key.Get(), nullptr);
    }
    bool IsActive() const { return m_key.Get() != nullptr; }

private:
    CRegKey m_key;
};

struct Value
{
    DWORD dwType;  // REG_NONE: no value
    DWORD dwWord;
};

void Write(HKEY hRoot, const Value& value)
{
    if (value.dwType == REG_NONE) return;
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(hRoot, TRACE_FLAGS_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr));
    CRegKey key;
    key.Attach(hKey);
    const std::string text = std::to_string(value.dwWord);
    const BYTE* pData = value.dwType == REG_DWORD ? reinterpret_cast<const BYTE*>(&value.dwWord)
                                                  : reinterpret_cast<const BYTE*>(text.c_str());
    const DWORD cb = value.dwType == REG_DWORD ? sizeof(DWORD) : static_cast<DWORD>(text.size() + 1);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.Get(), TRACE_FLAGS_VALUE, 0, value.dwType, pData, cb));
}

std::string ReadTraceFile()
{
    std::ifstream file(kTraceFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct RegistryCase
{
    const char* name;
    Value user;
    Value machine;
    bool bTraces;
};

void PrintTo(const RegistryCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class TraceRegistryTest : public testing::TestWithParam<RegistryCase>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(nullptr, GetModuleHandleA("QxFVCallback.dll")) << "this program loads the DLL only in its tests";
        DeleteFileW(kTraceFile);
    }
    void TearDown() override { DeleteFileW(kTraceFile); }
};

TEST_P(TraceRegistryTest, FlagWordComesFromTheUserThenTheMachine)
{
    const RegistryCase& c = GetParam();
    PrivateUserHive user;
    ASSERT_TRUE(user.IsActive());
    Write(HKEY_CURRENT_USER, c.user);
    ComponentDll* pDll = nullptr;
    {
        PrivateMachineKey machine;
        ASSERT_TRUE(machine.IsActive());
        Write(HKEY_LOCAL_MACHINE, c.machine);
        pDll = new ComponentDll();
    }
    ASSERT_NE(nullptr, pDll->Handle());
    {
        ComPtr<IMFTransform> pTransform;
        EXPECT_EQ(S_OK, pDll->CreateTransform(pTransform.put()));
    }
    // The trace file's timer holds the module while it runs; the unload
    // writes what the logger still holds.
    EXPECT_EQ(c.bTraces ? S_FALSE : S_OK, pDll->CanUnloadNow());
    EXPECT_TRUE(pDll->Unload());
    delete pDll;

    const std::string text = ReadTraceFile();
    if (c.bTraces) EXPECT_NE(std::string::npos, text.find("CCallback")) << text;
    else EXPECT_TRUE(text.empty()) << text;
}

const Value kNone = {REG_NONE, 0};
const RegistryCase kCases[] = {
    {"Neither", kNone, kNone, false},
    {"User", {REG_DWORD, kFileTrace}, kNone, true},
    {"Machine", kNone, {REG_DWORD, kFileTrace}, true},
    {"UserSwitchesItOffForHimself", {REG_DWORD, kInitial}, {REG_DWORD, kFileTrace}, false},
    {"UserValueNotAWordLeavesTheMachines", {REG_SZ, kInitial}, {REG_DWORD, kFileTrace}, true},
    {"MachineValueNotAWord", kNone, {REG_SZ, kFileTrace}, false},
};

INSTANTIATE_TEST_SUITE_P(Values, TraceRegistryTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RegistryCase>& info) { return info.param.name; });
}
