// Where the HTML Help library comes from.
#include "ui/HtmlHelpLibrary.h"
#include "util/RegKey.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <string>

namespace
{
// A null hModule names the running program itself. The buffer starts zeroed, so a failed call
// yields an empty string.
std::string ModulePath(HMODULE hModule)
{
    char sz[MAX_PATH] = {};
    GetModuleFileNameA(hModule, sz, sizeof(sz));
    return sz;
}

// Keeps the trailing backslash, so callers append a bare file name: "C:\t\a.exe" gives "C:\t\".
// Without any backslash, npos + 1 wraps to 0 and the result is empty.
std::string ProgramFolder()
{
    std::string path = ModulePath(nullptr);
    return path.substr(0, path.rfind('\\') + 1);
}

std::string SystemLibrary()
{
    char sz[MAX_PATH] = {};
    GetSystemDirectoryA(sz, sizeof(sz));
    return std::string(sz) + "\\hhctrl.ocx";
}

// Ignores case, as Windows file names do. It compares text only, so a short and a long spelling of
// one file count as different.
bool SamePath(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// A file named like the library in the program's and the current folder.
class PlantedLibrary
{
public:
    // The previous current folder is saved before it is changed, because the destructor goes back
    // to it. The test checks IsPlanted first: without the file, a passing load would prove
    // nothing.
    PlantedLibrary() : m_path(ProgramFolder() + "hhctrl.ocx")
    {
        // The planted file is a copy of a real DLL, so a load by bare name would succeed and be
        // noticed. FALSE lets it overwrite a copy left by an earlier run.
        m_fPlanted = CopyFileA((ProgramFolder() + "help_standin.dll").c_str(), m_path.c_str(), FALSE) != 0;
        GetCurrentDirectoryA(sizeof(m_szPrevDir), m_szPrevDir);
        SetCurrentDirectoryA(ProgramFolder().c_str());
    }
    // Windows refuses to delete a DLL that is still loaded, so the test has to free its library
    // before this object goes out of scope.
    ~PlantedLibrary()
    {
        SetCurrentDirectoryA(m_szPrevDir);
        DeleteFileA(m_path.c_str());
    }
    bool IsPlanted() const { return m_fPlanted; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_fPlanted = false;
    char m_szPrevDir[MAX_PATH] = {};
};

struct LoadCase
{
    const char* name;
    std::string registered;  // the registered path
    bool bStandIn;           // the registered stand-in loads, else the system's library
};

class HtmlHelpLoadTest : public testing::TestWithParam<LoadCase> {};

// Each case loads the library while the planted file sits in both folders a bare name could be
// searched in, then compares the full path of the module that was loaded.
TEST_P(HtmlHelpLoadTest, PlantedFileNeverLoads)
{
    const LoadCase& c = GetParam();
    PlantedLibrary planted;
    ASSERT_TRUE(planted.IsPlanted());

    // An empty string in the table stands for a null pointer, the form that says nothing is
    // registered.
    HMODULE hLibrary = LoadHtmlHelpLibrary(c.registered.empty() ? nullptr : c.registered.c_str());
    ASSERT_NE(nullptr, hLibrary);
    EXPECT_TRUE(SamePath(c.bStandIn ? ProgramFolder() + "help_standin.dll" : SystemLibrary(), ModulePath(hLibrary)))
        << ModulePath(hLibrary);
    // With a full path, GetModuleHandleA matches only a module loaded from that very file. It adds
    // no reference, so there is nothing to free for it.
    EXPECT_EQ(nullptr, GetModuleHandleA(planted.Path().c_str()));
    FreeLibrary(hLibrary);
}

const LoadCase kLoadCases[] = {
    { "NothingRegistered", "", false },
    { "RegisteredFileMissing", "C:\\no such folder\\hhctrl.ocx", false },
    { "RegisteredStandIn", ProgramFolder() + "help_standin.dll", true },
};

INSTANTIATE_TEST_SUITE_P(HtmlHelp, HtmlHelpLoadTest, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// HKEY_CLASSES_ROOT of this process redirected to a private key.
class PrivateClassesRoot
{
public:
    // The process id in the key name keeps test programs running at once apart. An early return
    // leaves m_fActive false, which the test checks before it writes to HKEY_CLASSES_ROOT.
    PrivateClassesRoot()
    {
        snprintf(m_szPath, sizeof(m_szPath), "Software\\QxFVCallbackTests\\Classes%lu", GetCurrentProcessId());
        HKEY hKey = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, m_szPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
            return;
        m_key.Attach(hKey);
        // Process ids are reused, so the key may hold values from an earlier run; a null subkey
        // name empties the key but keeps it open.
        RegDeleteTreeA(hKey, nullptr);
        m_fActive = RegOverridePredefKey(HKEY_CLASSES_ROOT, hKey) == ERROR_SUCCESS;
    }
    ~PrivateClassesRoot()
    {
        // The redirection ends first, while the private key still exists; only then is the key
        // closed and its tree deleted.
        if (m_fActive) RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        m_key.Close();
        RegDeleteTreeA(HKEY_CURRENT_USER, m_szPath);
    }
    bool IsActive() const { return m_fActive; }

private:
    char m_szPath[80] = {};
    CRegKey m_key;
    bool m_fActive = false;
};

struct PathCase
{
    const char* name;
    DWORD dwType;       // 0: no key
    std::string value;
    std::string expected;  // "" when no path comes out
};

class HtmlHelpPathTest : public testing::TestWithParam<PathCase> {};

// Writes the registered value into the private classes root, reads it back through
// ReadHtmlHelpLibraryPath with a MAX_PATH buffer, and expects either the whole path or none, never
// a shortened one.
TEST_P(HtmlHelpPathTest, RegisteredPathFitsOrIsNone)
{
    const PathCase& c = GetParam();
    // Makes a short registered value grow too long: "%QX_LONG_FOLDER%\hhctrl.ocx" is 27 characters
    // as stored but 250 + 11 = 261 once expanded, more than MAX_PATH (260) holds.
    SetEnvironmentVariableA("QX_LONG_FOLDER", std::string(250, 'f').c_str());
    PrivateClassesRoot classes;
    ASSERT_TRUE(classes.IsActive());
    if (c.dwType)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32",
                                                 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr));
        CRegKey key;
        key.Attach(hKey);
        // The size counts the terminating null, which registry strings are expected to include.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(hKey, nullptr, 0, c.dwType, reinterpret_cast<const BYTE*>(c.value.c_str()),
                                                static_cast<DWORD>(c.value.size() + 1)));
    }

    char sz[MAX_PATH];
    // Filled with a non-zero byte, so that a path returned without its terminator would fail the
    // comparison instead of passing by luck.
    memset(sz, 'x', sizeof(sz));
    bool found = ReadHtmlHelpLibraryPath(sz, sizeof(sz));
    EXPECT_EQ(!c.expected.empty(), found);
    if (found) { EXPECT_EQ(c.expected, sz); }
}

std::string Expanded(const char* psz)
{
    char sz[1024] = {};
    ExpandEnvironmentStringsA(psz, sz, sizeof(sz));
    return sz;
}

// "LongestPlain" is the boundary: 259 characters and the terminator fill the 260-byte buffer
// exactly.
const PathCase kPathCases[] = {
    { "NoKey", 0, "", "" },
    { "Plain", REG_SZ, "C:\\help\\hhctrl.ocx", "C:\\help\\hhctrl.ocx" },
    { "Expanded", REG_EXPAND_SZ, "%SystemRoot%\\system32\\hhctrl.ocx", Expanded("%SystemRoot%\\system32\\hhctrl.ocx") },
    { "ExpansionTooLong", REG_EXPAND_SZ, "%QX_LONG_FOLDER%\\hhctrl.ocx", "" },
    { "LongestPlain", REG_SZ, std::string(259, 'p'), std::string(259, 'p') },
    { "PlainTooLong", REG_SZ, std::string(300, 'p'), "" },
};

INSTANTIATE_TEST_SUITE_P(HtmlHelp, HtmlHelpPathTest, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });
}
