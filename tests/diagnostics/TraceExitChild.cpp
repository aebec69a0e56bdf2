// Ends its process with tracing to a file switched on, as a host that exits
// without unloading the component does:
//   trace_exit_child <pending|idle|busy|locked> <trace file>
// pending: text is waiting for the timer; idle: the timer has written it;
// busy: the timer's callback is retrying a file that the parent holds open;
// locked: another thread holds the logger's lock.
#include "../diagnostics/TraceModuleApi.h"
#include "diagnostics/CTraceLog.h"
#include "diagnostics/Trace.h"
#include "support/CrashReport.h"

#include <cstring>

namespace
{
template <typename Fn> Fn Export(HMODULE hModule, const char* pszName)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName)));
}

bool WaitFor(bool (*pfnDone)(void*), void* pv)
{
    for (int i = 0; i < 500; ++i)
    {
        if (pfnDone(pv)) return true;
        Sleep(10);
    }
    return false;
}

bool FileHasContent(void* pvName)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(static_cast<const WCHAR*>(pvName), GetFileExInfoStandard, &data) &&
           data.nFileSizeLow > 0;
}

bool TimerIsBusy(void* pvLog)
{
    return static_cast<CTraceLog*>(pvLog)->BusyCount() > 0;
}
}

int main(int argc, char** argv)
{
    CrashReport::Install();
    if (argc < 3) return 2;
    WCHAR wszFile[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, argv[2], -1, wszFile, MAX_PATH)) return 2;

    HMODULE hModule = LoadLibraryW(L"trace_module_a.dll");
    if (!hModule) return 3;
    auto pfnSetFlags = Export<TraceModuleSetFlagsFn>(hModule, "TraceModule_SetFlags");
    auto pfnSetFile = Export<TraceModuleSetFileFn>(hModule, "TraceModule_SetFile");
    auto pfnTrace = Export<TraceModuleTraceFn>(hModule, "TraceModule_Trace");
    auto pfnLogger = Export<TraceModuleLoggerFn>(hModule, "TraceModule_Logger");
    auto pfnHoldLock = Export<TraceModuleHoldLockFn>(hModule, "TraceModule_HoldLock");
    auto pfnPendingSize = Export<TraceModulePendingSizeFn>(hModule, "TraceModule_PendingSize");
    if (!pfnSetFlags || !pfnSetFile || !pfnTrace || !pfnLogger || !pfnHoldLock || !pfnPendingSize) return 3;

    pfnSetFile(wszFile);
    pfnSetFlags(TRACE_ENABLE | TRACE_FILE);
    pfnTrace("text of the exiting process");
    void* pvLog = pfnLogger();
    if (!pvLog) return 4;
    // Wine 8 may crash in ExitProcess while a thread it has just created is
    // still starting: the timer's thread gets time to start (the timer is
    // due only after 500 ms).
    Sleep(100);

    const char* pszMode = argv[1];
    if (std::strcmp(pszMode, "idle") == 0 && !WaitFor(&FileHasContent, wszFile)) return 5;
    if (std::strcmp(pszMode, "busy") == 0 && !WaitFor(&TimerIsBusy, pvLog)) return 5;
    if (std::strcmp(pszMode, "locked") == 0)
    {
        HANDLE hHeld = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!hHeld || !pfnHoldLock(hHeld) || WaitForSingleObject(hHeld, 5000) != WAIT_OBJECT_0) return 5;
    }
    if (std::strcmp(pszMode, "pending") == 0 && pfnPendingSize() == 0) return 6;
    // No FreeLibrary: the DLL's teardown runs inside ExitProcess, after the
    // other threads have gone.
    ExitProcess(0);
}
