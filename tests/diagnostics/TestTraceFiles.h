#pragma once
// Files and directories of the trace tests, all below one temporary folder of
// the test program, and the state of this module's trace that a test changes.

#include <windows.h>

#include <string>

namespace TestTraceFiles
{
// A fresh, unique path below the program's temporary folder (nothing there yet).
std::wstring NewPath(const wchar_t* pwszName);
std::string ReadAll(const std::wstring& path);
bool WriteAll(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);
// The folder of the running program (where the test DLLs and programs are).
std::wstring ProgramFolder();
}

// Saves the module's flag word and trace file name and puts them back.
class CTraceStateGuard
{
public:
    CTraceStateGuard();
    ~CTraceStateGuard();
    CTraceStateGuard(const CTraceStateGuard&) = delete;
    CTraceStateGuard& operator=(const CTraceStateGuard&) = delete;

private:
    DWORD m_dwFlags;
    WCHAR m_wszFile[260];
};
