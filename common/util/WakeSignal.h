#pragma once
// A signal that one thread sets and one other thread waits for, reset by the
// wait that takes it: a set with nobody waiting is kept for the next wait.
// Where the system can wait on an address, the signal is a word of its own
// and a wake-up goes without a kernel object (under Wine, without a round
// trip to its server); elsewhere it is an auto-reset event.

#include "platform/AddressWait.h"
#include "util/Handle.h"

#include <windows.h>

class CWakeSignal
{
public:
    CWakeSignal();
    CWakeSignal(const CWakeSignal&) = delete;
    CWakeSignal& operator=(const CWakeSignal&) = delete;

    // S_OK, or why the event could not be made: the signal then never comes.
    HRESULT Status() const { return m_hrStatus; }
    bool WaitsOnAddress() const { return m_pAddressWait != nullptr; }

    void Set();
    // True when the signal came within dwMilliseconds (INFINITE: no bound),
    // and takes it.
    bool Wait(DWORD dwMilliseconds);

    // Test seam: signals made while it is on use the event, as on a system
    // without the address wait.
    static void UseEventForTesting(bool bUseEvent);

private:
    bool WaitOnWord(DWORD dwMilliseconds);

    const Platform::AddressWait* m_pAddressWait = nullptr;
    // 1 from a set until the wait that takes it.
    volatile LONG m_lSet = 0;
    CHandle m_hEvent;
    HRESULT m_hrStatus = S_OK;
};
