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
    // Takes over a count taken earlier by Increment (one that an orphaned
    // window keeps in its window word, say) and gives it back at the end of
    // the scope.
    enum AdoptTag { Adopt };
    // Holds no count yet: one is moved in later.
    enum EmptyTag { Empty };

    ModuleLock() : m_bHeld(true) { Increment(); }
    explicit ModuleLock(AdoptTag) : m_bHeld(true) {}
    explicit ModuleLock(EmptyTag) {}
    ~ModuleLock() { Give(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;
    // A count travels from holder to holder (with a posted message, say).
    ModuleLock(ModuleLock&& other) noexcept : m_bHeld(other.m_bHeld) { other.m_bHeld = false; }
    ModuleLock& operator=(ModuleLock&& other) noexcept
    {
        if (this == &other) return *this;
        Give();
        m_bHeld = other.m_bHeld;
        other.m_bHeld = false;
        return *this;
    }

    // For counts that outlive a scope: LockServer, a window, a timer.
    static void Increment() { InterlockedIncrement(&g_serverLocks); }
    static void Decrement() { InterlockedDecrement(&g_serverLocks); }
    static bool IsHeld() { return InterlockedCompareExchange(&g_serverLocks, 0, 0) != 0; }

private:
    void Give()
    {
        if (m_bHeld) Decrement();
        m_bHeld = false;
    }

    bool m_bHeld = false;
};
