#pragma once
// The trace logger's lock: a critical section that also records its owner, so
// that a teardown can tell at once that another thread holds it.

#include <windows.h>

class CTraceLock
{
public:
    CTraceLock();
    ~CTraceLock();
    CTraceLock(const CTraceLock&) = delete;
    CTraceLock& operator=(const CTraceLock&) = delete;

    void Lock();
    // Fails at once while another thread owns the lock.
    bool TryLock();
    void Unlock();

    // The owning thread's id, 0 when free.
    DWORD OwnerThreadId() const { return m_dwOwnerThreadId; }

private:
    void TakeOwnership();

    CRITICAL_SECTION m_cs;
    volatile DWORD m_dwOwnerThreadId = 0;
    LONG m_lRecursion = 0;
};
