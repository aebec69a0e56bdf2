#pragma once
// Platform calls that a test can make fail once: the module's import of the
// function is patched to a stand-in that fails the next call after Arm and
// forwards every other call to the real function.

#include "faults/ImportPatch.h"

#include <memory>

struct FaultPoint
{
    const char* pszDll;
    const char* pszFunction;
    void* pfnStandIn;
    void* volatile pfnOriginal;
    volatile LONG bArmed;
    volatile LONG cFired;
    // 0: the next call on any thread fails; else only a call on this thread
    // (the process's other threads allocate too, and must not take the fault).
    volatile DWORD dwThread;
    // Failures still to come after the next one.
    volatile LONG cMore;

    bool TakeFailure()
    {
        if (dwThread != 0 && dwThread != GetCurrentThreadId()) return false;
        if (!InterlockedExchange(&bArmed, FALSE)) return false;
        if (InterlockedDecrement(&cMore) >= 0) InterlockedExchange(&bArmed, TRUE);
        InterlockedIncrement(&cFired);
        return true;
    }
};

// The stand-ins; nullptr for a name without one.
FaultPoint* FindFaultPoint(const char* pszFunction);

// Patches one module's import of the point for the life of the object.
class FaultInjection
{
public:
    FaultInjection(HMODULE hModule, FaultPoint& point);

    bool IsActive() const { return m_patch.IsActive(); }
    // The next cFailures calls fail.
    void Arm(DWORD dwThread = 0, LONG cFailures = 1)
    {
        m_point.cFired = 0;
        m_point.dwThread = dwThread;
        m_point.cMore = cFailures - 1;
        InterlockedExchange(&m_point.bArmed, TRUE);
    }
    void Disarm() { InterlockedExchange(&m_point.bArmed, FALSE); }
    bool Fired() const { return m_point.cFired > 0; }

private:
    FaultPoint& m_point;
    ImportPatch m_patch;
};
