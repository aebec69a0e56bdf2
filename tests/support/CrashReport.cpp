#include "support/CrashReport.h"

#include <cstdio>

namespace
{
// The faulting thread may hold any lock, the heap's and the C runtime's
// included: the line is made on the stack and written straight to the handle.
void WriteLine(const char* pszLine, int cch)
{
    if (cch <= 0) return;
    DWORD cbWritten = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), pszLine, static_cast<DWORD>(cch), &cbWritten, nullptr);
}

const char* AccessName(ULONG_PTR kind)
{
    switch (kind)
    {
    case 0: return "reading";
    case 8: return "executing";
    default: return "writing";
    }
}

LONG WINAPI ReportUnhandled(EXCEPTION_POINTERS* pInfo)
{
    const EXCEPTION_RECORD* pRecord = pInfo->ExceptionRecord;
    const void* pAddress = pRecord->ExceptionAddress;
    HMODULE hModule = nullptr;
    char szModule[MAX_PATH] = "no module";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(pAddress), &hModule))
        GetModuleFileNameA(hModule, szModule, sizeof(szModule));
    const unsigned long long offset =
        hModule ? static_cast<unsigned long long>(static_cast<const BYTE*>(pAddress) - reinterpret_cast<BYTE*>(hModule))
                : 0;
    char szAccess[64] = "";
    if (pRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && pRecord->NumberParameters >= 2)
        std::snprintf(szAccess, sizeof(szAccess), ", %s 0x%llx", AccessName(pRecord->ExceptionInformation[0]),
                      static_cast<unsigned long long>(pRecord->ExceptionInformation[1]));
    char szLine[MAX_PATH + 200];
    const int cch = std::snprintf(szLine, sizeof(szLine),
                                  "\ncrash-report: unhandled exception 0x%08lX at %p in %s+0x%llx, thread %lu%s\n",
                                  static_cast<unsigned long>(pRecord->ExceptionCode), pAddress, szModule, offset,
                                  GetCurrentThreadId(), szAccess);
    WriteLine(szLine, cch < static_cast<int>(sizeof(szLine)) ? cch : static_cast<int>(sizeof(szLine)) - 1);
    // What the program printed before: should this wait on a lock the thread
    // held, the runner sees a hang after the line above.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), CrashReport::kCrashExitStatus);
    return EXCEPTION_EXECUTE_HANDLER;
}
}

void CrashReport::Install()
{
    SetUnhandledExceptionFilter(&ReportUnhandled);
    // No dialog of the platform's own, should anything still reach it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}
