#pragma once
// One count of the module-wide g_serverLocks, which DllCanUnloadNow reads.
// Whatever can still run this module's code - a live object, a message
// posted to one of its windows, a call on another thread's stack, a timer -
// holds one for as long as that code can run, so the module is never
// unloaded under it.

#include <windows.h>

extern volatile LONG g_serverLocks;

class ModuleLock
{
public:
    // Takes over a count taken earlier by Increment (one that travelled with a
    // posted message, say) and gives it back at the end of the scope.
    enum AdoptTag { Adopt };

    ModuleLock() { Increment(); }
    explicit ModuleLock(AdoptTag) {}
    ~ModuleLock() { Decrement(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

    // For counts that outlive a scope: LockServer, a posted message, a window.
    static void Increment() { InterlockedIncrement(&g_serverLocks); }
    static void Decrement() { InterlockedDecrement(&g_serverLocks); }
    static bool IsHeld() { return InterlockedCompareExchange(&g_serverLocks, 0, 0) != 0; }
};
