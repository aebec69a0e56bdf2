/*
 * Supplies the trace tests with unique paths, whole-file reads and writes, and a guard that
 * restores the trace globals. NewPath joins a folder made once per process with a running number,
 * so two calls never give the same path; creating the file is left to the caller. ReadAll returns
 * an empty string both for an empty file and for one it cannot open, so a test that must tell them
 * apart asks Exists.
 */
#include "TestTraceFiles.h"

#include "diagnostics/Trace.h"
#include "diagnostics/TraceFile.h"

#include <cstring>
#include <cwchar>

namespace TestTraceFiles
{
namespace
{
const std::wstring& Folder()
{
    // The initializer runs once, even if threads race to the first call. Building the name again
    // would read a new tick count and scatter the files over several folders.
    static const std::wstring s_folder = [] {
        WCHAR wszTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, wszTemp);
        WCHAR wszFolder[MAX_PATH];
        std::swprintf(wszFolder, MAX_PATH, L"%lsqxtrace-%lu-%lu", wszTemp, GetCurrentProcessId(), GetTickCount());
        CreateDirectoryW(wszFolder, nullptr);
        return std::wstring(wszFolder);
    }();
    return s_folder;
}
}

std::wstring NewPath(const wchar_t* pwszName)
{
    static LONG s_lNext = 0;
    WCHAR wszSub[32];
    std::swprintf(wszSub, 32, L"\\%ld-", InterlockedIncrement(&s_lNext));
    return Folder() + wszSub + pwszName;
}

std::string ReadAll(const std::wstring& path)
{
    // Sharing write access lets a test read a file that a writer still has open, provided the
    // writer shares reading.
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char buffer[4096];
    DWORD cbRead = 0;
    while (ReadFile(hFile, buffer, sizeof(buffer), &cbRead, nullptr) && cbRead > 0) bytes.append(buffer, cbRead);
    CloseHandle(hFile);
    return bytes;
}

bool WriteAll(const std::wstring& path, const std::string& bytes)
{
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    DWORD cbWritten = 0;
    // Empty text skips the write and leaves cbWritten at 0, which equals the size, so creating an
    // empty file counts as success.
    BOOL bOk = bytes.empty() || WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &cbWritten, nullptr);
    CloseHandle(hFile);
    return bOk && cbWritten == bytes.size();
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring ProgramFolder()
{
    WCHAR wszPath[MAX_PATH];
    DWORD cch = GetModuleFileNameW(nullptr, wszPath, MAX_PATH);
    std::wstring path(wszPath, cch);
    return path.substr(0, path.find_last_of(L"\\/"));
}
}

CTraceStateGuard::CTraceStateGuard() : m_dwFlags(g_dwTraceFlags)
{
    std::memcpy(m_wszFile, g_wszTraceFile, sizeof(m_wszFile));
}

CTraceStateGuard::~CTraceStateGuard()
{
    g_dwTraceFlags = m_dwFlags;
    std::memcpy(g_wszTraceFile, m_wszFile, sizeof(m_wszFile));
}
