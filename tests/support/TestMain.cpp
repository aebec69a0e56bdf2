// Test programs start COM and Media Foundation once, as a host would.
#include "Module.h"
#include "support/CrashReport.h"

#include <gtest/gtest.h>
#include <mfapi.h>
#include <objbase.h>
#include <tlhelp32.h>

namespace
{
// The threads of this process, or 0 when they cannot be counted.
int ThreadCount()
{
    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE) return 0;
    const DWORD dwProcess = GetCurrentProcessId();
    int cThreads = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore; bMore = Thread32Next(hSnapshot, &entry))
        if (entry.th32OwnerProcessID == dwProcess) ++cThreads;
    CloseHandle(hSnapshot);
    return cThreads;
}

// MFShutdown lets the platform's pool threads end while main returns, and
// 32-bit Wine now and then kills a process that exits while another of its
// threads is ending (docs/reference.md, Platform faults). So the program
// returns once its thread count has held still for 100 ms, or after 2 s.
void WaitForThreadsToSettle()
{
    int cLast = ThreadCount();
    for (int cSteady = 0, cWaits = 0; cSteady < 10 && cWaits < 200; ++cWaits)
    {
        Sleep(10);
        const int cNow = ThreadCount();
        cSteady = cNow == cLast ? cSteady + 1 : 0;
        cLast = cNow;
    }
}
}

int main(int argc, char** argv)
{
    CrashReport::Install();
    // Code linked in directly registers its window classes with this program.
    g_hModule = GetModuleHandleA(nullptr);
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET);
    int result = RUN_ALL_TESTS();
    MFShutdown();
    CoUninitialize();
    WaitForThreadsToSettle();
    return result;
}
