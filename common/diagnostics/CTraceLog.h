#pragma once
// The process's trace-file logger, shared by every module of the process that
// traces to the same file. Callers only append to memory; a timer-queue timer
// writes the collected text to the file every 500 ms.
//
// The object lives on the process heap and has no virtual operations, because
// whichever module calls it runs its own copy of this code. What does point
// into one module - the timer callback, and the pending buffer's memory
// functions - never outlives that module: its last release stops the timer it
// owns and gives up the pending buffer.

#include "diagnostics/CHeapBuffer.h"
#include "diagnostics/CStopwatch.h"
#include "diagnostics/CTraceLock.h"

class CTraceLog
{
public:
    // On the process heap, with no references yet; null when out of memory.
    static CTraceLog* Create();

    void AddRef() { InterlockedIncrement(&m_lRefCount); }

    // Appends the text with every line break written as CR LF, and makes sure
    // the timer runs. Text that finds no memory is dropped.
    void Append(const char* pszText);
    // Writes the pending text; with bOnlyIfIdle, only when the last write is
    // more than 50 ms ago.
    void Flush(bool bOnlyIfIdle);
    // Writes one batch to the trace file, opened for this batch only.
    void WriteToFile(const BYTE* pb, LONG cb);

    // Drops this module's reference: writes the pending text, stops the timer
    // when this module owns it, and frees the logger with the last reference.
    // Returns the references left. bProcessExit: the process is ending, its
    // other threads (the timer's among them) are gone already, so nothing
    // waits for them and the timer is left alone.
    LONG ReleaseRef(bool bProcessExit = false);

    // For diagnosis and tests.
    CTraceLock& Lock() { return m_lock; }
    LONG RefCount() const { return m_lRefCount; }
    LONG BusyCount() const { return m_lBusy; }
    const void* TimerOwner() const { return m_pvTimerOwner; }
    HANDLE Timer() const { return m_hTimer; }
    LONG PendingSize();
    bool RedirectAllowed() const { return m_bRedirectAllowed != 0; }

    // This module's identity as timer owner: the address of its flag word.
    static const void* ModuleIdentity();

private:
    CTraceLog();
    ~CTraceLog() = default;
    CTraceLog(const CTraceLog&) = delete;
    CTraceLog& operator=(const CTraceLog&) = delete;

    static void CALLBACK TimerCallback(PVOID pvParameter, BOOLEAN bTimerFired);

    void AppendText(CHeapBuffer& pending, const char* pszText);
    void EnsureTimer();
    bool TryLockFor(DWORD dwMilliseconds);
    // With the lock held: moves the pending text into batch and destroys the
    // pending buffer.
    void TakePending(CHeapBuffer& batch);
    void TakeTimer(HANDLE* phQueue, HANDLE* phTimer);
    void StopTimer(HANDLE hQueue, HANDLE hTimer);
    bool LockFor(bool bWait);
    void WriteBatch(CHeapBuffer& batch, bool bWait);
    HANDLE OpenTraceFile() const;
    bool RedirectIntoDirectory();
    void Destroy();

    CTraceLock m_lock;
    CHeapBuffer* volatile m_pPending = nullptr;
    CStopwatch m_flushStopwatch;
    volatile LONG m_lRefCount = 0;
    HANDLE volatile m_hTimerQueue = nullptr;
    HANDLE volatile m_hTimer = nullptr;
    const void* volatile m_pvTimerOwner = nullptr;
    volatile LONG m_lBusy = 0;
    volatile LONG m_bRedirectAllowed = 1;
};
