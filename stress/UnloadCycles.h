#pragma once
// Create, stream, release, unload: the DLL is loaded for each cycle, a
// callback bound on an application thread gets its frames handed over, and
// FreeLibrary follows as soon as DllCanUnloadNow says S_OK. Some cycles end
// with a handed-over call still running late or still queued.

#include <windows.h>

struct CycleFigures
{
    UINT32 cycles = 0;
    UINT32 lateHandOffs = 0;
    UINT32 queuedHandOffs = 0;
    UINT32 heldWhileOutstanding = 0;  // DllCanUnloadNow said S_FALSE while a call was out
    UINT32 neverUnloadable = 0;       // DllCanUnloadNow never said S_OK
    UINT32 errors = 0;
    double longestUnloadWaitMs = 0;
    LONG handlesStart = -1;
    LONG handlesEnd = -1;
};

class ComponentDll;

void RunUnloadCycles(UINT32 cCycles, CycleFigures* pFigures);

// FreeLibrary at the first S_OK of DllCanUnloadNow, as a host that unloads
// unused libraries. False when S_OK did not come within 5 s: the DLL then
// stays loaded rather than pull code from under a thread.
bool UnloadAtFirstOk(ComponentDll& dll, double* pWaitedMs);
