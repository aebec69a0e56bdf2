#include "util/WakeSignal.h"

#include "util/LastError.h"

namespace
{
volatile LONG g_bUseEventForTesting = FALSE;
}

void CWakeSignal::UseEventForTesting(bool bUseEvent)
{
    InterlockedExchange(&g_bUseEventForTesting, bUseEvent ? TRUE : FALSE);
}

CWakeSignal::CWakeSignal()
{
    if (!InterlockedCompareExchange(&g_bUseEventForTesting, 0, 0)) m_pAddressWait = Platform::FindAddressWait();
    if (m_pAddressWait) return;
    m_hEvent.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!m_hEvent) m_hrStatus = LastErrorResult();
}

void CWakeSignal::Set()
{
    if (!m_pAddressWait)
    {
        SetEvent(m_hEvent.Get());
        return;
    }
    // The word first: a waiter that has not gone to sleep yet sees it, and
    // one asleep is woken to look again.
    InterlockedExchange(&m_lSet, 1);
    m_pAddressWait->pfnWakeByAddressSingle(const_cast<LONG*>(&m_lSet));
}

bool CWakeSignal::Wait(DWORD dwMilliseconds)
{
    if (m_pAddressWait) return WaitOnWord(dwMilliseconds);
    return m_hEvent && WaitForSingleObject(m_hEvent.Get(), dwMilliseconds) == WAIT_OBJECT_0;
}

bool CWakeSignal::WaitOnWord(DWORD dwMilliseconds)
{
    const DWORD dwStart = GetTickCount();
    for (;;)
    {
        if (InterlockedExchange(&m_lSet, 0)) return true;
        DWORD dwLeft = INFINITE;
        if (dwMilliseconds != INFINITE)
        {
            const DWORD dwWaited = GetTickCount() - dwStart;
            if (dwWaited >= dwMilliseconds) return false;
            dwLeft = dwMilliseconds - dwWaited;
        }
        // Returns at once when the word is no longer 0; it may also return
        // with nothing changed, and the loop looks again with what is left
        // of the bound.
        LONG lUnset = 0;
        if (!m_pAddressWait->pfnWaitOnAddress(&m_lSet, &lUnset, sizeof(lUnset), dwLeft) && GetLastError() == ERROR_TIMEOUT)
            return InterlockedExchange(&m_lSet, 0) != 0;
    }
}
