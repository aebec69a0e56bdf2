/*
 * Wraps a critical section that its owner may enter again, and keeps the owner's id and the depth
 * beside it; both change only while the section is held.
 */
#include "diagnostics/CTraceLock.h"

CTraceLock::CTraceLock()
{
    InitializeCriticalSection(&m_cs);
}

CTraceLock::~CTraceLock()
{
    DeleteCriticalSection(&m_cs);
}

void CTraceLock::Lock()
{
    EnterCriticalSection(&m_cs);
    TakeOwnership();
}

bool CTraceLock::TryLock()
{
    DWORD dwOwner = m_dwOwnerThreadId;
    if (dwOwner != 0 && dwOwner != GetCurrentThreadId()) return false;
    if (!TryEnterCriticalSection(&m_cs)) return false;
    TakeOwnership();
    return true;
}

void CTraceLock::Unlock()
{
    // Only the outermost Unlock clears the owner, and does so before leaving: cleared afterwards,
    // it could wipe the id the next owner has just stored.
    if (--m_lRecursion == 0) InterlockedExchange(reinterpret_cast<volatile LONG*>(&m_dwOwnerThreadId), 0);
    LeaveCriticalSection(&m_cs);
}

void CTraceLock::TakeOwnership()
{
    if (m_lRecursion++ == 0)
        InterlockedExchange(reinterpret_cast<volatile LONG*>(&m_dwOwnerThreadId), static_cast<LONG>(GetCurrentThreadId()));
}
