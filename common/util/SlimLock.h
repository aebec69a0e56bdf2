#pragma once
// A slim reader/writer lock taken exclusively, and its scoped holder. It needs
// no set-up and no teardown, so a module-wide instance already works while the
// module's static objects are being constructed and still works after they
// have been destroyed.

#include <windows.h>

class CSlimLock
{
public:
    constexpr CSlimLock() : m_lock(SRWLOCK_INIT) {}
    CSlimLock(const CSlimLock&) = delete;
    CSlimLock& operator=(const CSlimLock&) = delete;

    void Lock() { AcquireSRWLockExclusive(&m_lock); }
    void Unlock() { ReleaseSRWLockExclusive(&m_lock); }

private:
    SRWLOCK m_lock;
};

class CSlimAutoLock
{
public:
    explicit CSlimAutoLock(CSlimLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CSlimAutoLock() { m_lock.Unlock(); }
    CSlimAutoLock(const CSlimAutoLock&) = delete;
    CSlimAutoLock& operator=(const CSlimAutoLock&) = delete;

private:
    CSlimLock& m_lock;
};
