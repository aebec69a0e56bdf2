// A module that traces: the exports let a test drive this module's own copy
// of the trace code.
#include "TraceModuleApi.h"
#include "diagnostics/CTraceLogLink.h"
#include "diagnostics/Trace.h"
#include "diagnostics/TraceFile.h"
#include "util/ModuleLock.h"

namespace
{
// Without a logger it returns 1 and never sets the event, so a waiter needs a timeout.
DWORD WINAPI HoldLockThread(LPVOID pvEvent)
{
    CTraceLog* pLog = TheTraceLogLink().Logger();
    if (!pLog) return 1;
    pLog->Lock().Lock();
    // Set only after the lock is taken, so whoever wakes finds it held.
    SetEvent(static_cast<HANDLE>(pvEvent));
    for (;;) Sleep(INFINITE);
}
}

extern "C"
{
void TraceModule_SetFlags(DWORD dwFlags)
{
    g_dwTraceFlags = dwFlags;
}

HRESULT TraceModule_SetFile(const WCHAR* pwszFile)
{
    return SetTraceFileForTesting(pwszFile);
}

void TraceModule_Trace(const char* pszText)
{
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    Trace("%s", pszText);
}

void* TraceModule_Logger()
{
    return TheTraceLogLink().Logger();
}

const void* TraceModule_Identity()
{
    return CTraceLog::ModuleIdentity();
}

LONG TraceModule_PendingSize()
{
    CTraceLog* pLog = TheTraceLogLink().Logger();
    return pLog ? pLog->PendingSize() : 0;
}

BOOL TraceModule_HoldLock(HANDLE hHeld)
{
    HANDLE hThread = CreateThread(nullptr, 0, &HoldLockThread, hHeld, 0, nullptr);
    if (!hThread) return FALSE;
    // Closing the handle does not end the thread; TRUE means only that it was created.
    CloseHandle(hThread);
    return TRUE;
}

LONG TraceModule_ModuleLocks()
{
    // Swapping 0 for 0 changes nothing and returns the count, an atomic read.
    return InterlockedCompareExchange(&g_serverLocks, 0, 0);
}
}
