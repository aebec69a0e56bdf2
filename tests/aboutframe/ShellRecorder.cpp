/*
 * Registers open_recorder.exe under HKEY_CLASSES_ROOT for https addresses and .htm files, so that
 * what the shell opens ends up as lines in a log in the temp folder. The constructor deletes an
 * old log and writes the keys, and m_fRegistered keeps whether that worked. The openings run in
 * other processes, so the readers poll: Settle waits for the recorders to end, WaitForOpened for a
 * number of log lines.
 */
#include "aboutframe/ShellRecorder.h"

#include "aboutframe/PropertyFrameThread.h"

#include <windows.h>
#include <tlhelp32.h>
#include <fstream>

namespace
{
// Keeps the trailing backslash, so a file name can be appended directly.
std::string ProgramFolder()
{
    char sz[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, sz, sizeof(sz));
    std::string path = sz;
    return path.substr(0, path.rfind('\\') + 1);
}

bool SetValue(const std::string& key, const char* pszName, const std::string& value)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return false;
    // REG_SZ data counts its terminating null, hence size() + 1: an empty string is stored as one
    // byte.
    LONG result = RegSetValueExA(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1));
    RegCloseKey(hKey);
    return result == ERROR_SUCCESS;
}

bool SetDefault(const std::string& key, const std::string& value) { return SetValue(key, nullptr, value); }

bool RecorderRuns()
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 entry = {};
    // Process32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL ok = Process32First(hSnapshot, &entry); ok && !found; ok = Process32Next(hSnapshot, &entry))
        found = lstrcmpiA(entry.szExeFile, "open_recorder.exe") == 0;
    CloseHandle(hSnapshot);
    return found;
}
}

ShellRecorder::ShellRecorder()
{
    char szTemp[MAX_PATH] = {};
    GetTempPathA(sizeof(szTemp), szTemp);
    m_log = std::string(szTemp) + "qx_opened.log";
    m_recorder = ProgramFolder() + "open_recorder.exe";
    DeleteFileA(m_log.c_str());

    // The shell asks the web scheme's own key and the file type's key.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "https");
    // The chain stops at the first key that fails. The command quotes its three parts, so paths
    // with spaces stay single arguments.
    m_fRegistered = SetDefault("https", "URL:HyperText Transfer Protocol with privacy") &&
                    SetValue("https", "URL Protocol", "") && SetWebOpens(true) &&
                    SetDefault(".htm", "QxTest.htmfile") &&
                    SetDefault("QxTest.htmfile\\shell\\open\\command", "\"" + m_recorder + "\" \"" + m_log + "\" \"%1\"");
}

ShellRecorder::~ShellRecorder()
{
    // A recorder still running could write the log again after it was deleted.
    Settle();
    DeleteFileA(m_log.c_str());
}

bool ShellRecorder::SetWebOpens(bool fOpens)
{
    std::string program = fOpens ? m_recorder : ProgramFolder() + "no_such_program.exe";
    return SetDefault("https\\shell\\open\\command", "\"" + program + "\" \"" + m_log + "\" \"%1\"");
}

std::vector<std::string> ShellRecorder::Logged() const
{
    std::vector<std::string> lines;
    // A log that does not exist yet gives an empty list.
    std::ifstream log(m_log);
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> ShellRecorder::Settle() const
{
    WaitUntil([] { return !RecorderRuns(); }, 20000);
    return Logged();
}

bool ShellRecorder::WaitForOpened(size_t n) const
{
    return WaitUntil([&] { return Logged().size() >= n; }, 20000);
}

void ShellRecorder::Clear() const
{
    Settle();
    DeleteFileA(m_log.c_str());
}
