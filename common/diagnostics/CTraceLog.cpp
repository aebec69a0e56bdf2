#include "diagnostics/CTraceLog.h"

#include "diagnostics/TraceFlags.h"
#include "diagnostics/TraceFile.h"
#include "util/ModuleLock.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace
{
const DWORD FLUSH_PERIOD_MS = 500;
const LONGLONG FLUSH_IDLE_MS = 50;
const DWORD OPEN_RETRY_MS = 1000;
const DWORD TEARDOWN_LOCK_MS = 1000;
const DWORD TEARDOWN_LOCK_RETRY_MS = 100;
const DWORD TEARDOWN_BUSY_MS = 1000;
const BYTE UTF8_BOM[] = { 0xEF, 0xBB, 0xBF };

bool WriteAll(HANDLE hFile, const BYTE* pb, LONG cb)
{
    while (cb > 0)
    {
        DWORD cbWritten = 0;
        if (!WriteFile(hFile, pb, static_cast<DWORD>(cb), &cbWritten, nullptr) || cbWritten == 0) return false;
        pb += cbWritten;
        cb -= static_cast<LONG>(cbWritten);
    }
    return true;
}
}

CTraceLog::CTraceLog() = default;

CTraceLog* CTraceLog::Create()
{
    void* pv = HeapAlloc(GetProcessHeap(), 0, sizeof(CTraceLog));
    return pv ? new (pv) CTraceLog() : nullptr;
}

void CTraceLog::Destroy()
{
    this->~CTraceLog();
    HeapFree(GetProcessHeap(), 0, this);
}

const void* CTraceLog::ModuleIdentity()
{
    return const_cast<const DWORD*>(&g_dwTraceFlags);
}

LONG CTraceLog::PendingSize()
{
    m_lock.Lock();
    LONG cb = m_pPending ? m_pPending->Size() : 0;
    m_lock.Unlock();
    return cb;
}

void CTraceLog::Append(const char* pszText)
{
    if (!pszText) return;
    m_lock.Lock();
    // Read once: a teardown that cannot take the lock may give the buffer up
    // meanwhile, and this call then finishes with the one it has.
    CHeapBuffer* pPending = m_pPending;
    if (!pPending)
    {
        pPending = CHeapBuffer::Create();
        m_pPending = pPending;
    }
    if (pPending)
    {
        AppendText(*pPending, pszText);
        EnsureTimer();
    }
    m_lock.Unlock();
}

void CTraceLog::AppendText(CHeapBuffer& pending, const char* pszText)
{
    static const char CRLF[] = { '\r', '\n' };
    // Each CR LF, lone CR and lone LF becomes one CR LF. A piece that finds no
    // memory is lost.
    const char* pszRun = pszText;
    for (const char* p = pszText; *p; ++p)
    {
        if (*p != '\r' && *p != '\n') continue;
        pending.Append(pszRun, static_cast<LONG>(p - pszRun));
        pending.Append(CRLF, sizeof(CRLF));
        if (p[0] == '\r' && p[1] == '\n') ++p;
        pszRun = p + 1;
    }
    pending.Append(pszRun, static_cast<LONG>(std::strlen(pszRun)));
}

void CTraceLog::EnsureTimer()
{
    if (m_hTimer) return;
    HANDLE hQueue = m_hTimerQueue;
    if (!hQueue)
    {
        HANDLE hNewQueue = CreateTimerQueue();
        if (!hNewQueue) return;
        hQueue = InterlockedCompareExchangePointer(&m_hTimerQueue, hNewQueue, nullptr);
        if (hQueue)
            DeleteTimerQueueEx(hNewQueue, nullptr);
        else
            hQueue = hNewQueue;
    }
    // The callback runs in the queue's own timer thread, never in a pool
    // thread that would have to be started for it. Starting a thread needs the
    // loader lock, and the owner's teardown, which runs under the loader lock
    // at FreeLibrary, waits for every callback already due.
    HANDLE hTimer = nullptr;
    if (!CreateTimerQueueTimer(&hTimer, hQueue, &CTraceLog::TimerCallback, this, FLUSH_PERIOD_MS, FLUSH_PERIOD_MS,
                               WT_EXECUTEINTIMERTHREAD))
    {
        if (InterlockedCompareExchangePointer(&m_hTimerQueue, nullptr, hQueue) == hQueue)
            DeleteTimerQueueEx(hQueue, nullptr);
        return;
    }
    m_pvTimerOwner = ModuleIdentity();
    m_hTimer = hTimer;
    // The callback is this module's code: the module stays until the timer goes.
    ModuleLock::Increment();
}

void CALLBACK CTraceLog::TimerCallback(PVOID pvParameter, BOOLEAN)
{
    CTraceLog* pThis = static_cast<CTraceLog*>(pvParameter);
    if (!pThis) return;
    // A callback that finds another one (or a teardown) at work does nothing.
    if (InterlockedIncrement(&pThis->m_lBusy) == 1) pThis->Flush(true);
    InterlockedDecrement(&pThis->m_lBusy);
}

void CTraceLog::Flush(bool bOnlyIfIdle)
{
    // The timer's flush (bOnlyIfIdle) never waits for the lock: when another
    // thread holds it, this tick is skipped. So a teardown that waits for the
    // callback never waits, through it, for a lock holder.
    bool bWait = !bOnlyIfIdle;
    CHeapBuffer batch;
    if (!LockFor(bWait)) return;
    CHeapBuffer* pPending = m_pPending;
    bool bTake = pPending && pPending->Size() > 0 &&
                 !(bOnlyIfIdle && m_flushStopwatch.ElapsedMilliseconds() <= FLUSH_IDLE_MS);
    if (bTake) batch.Swap(*pPending);
    m_lock.Unlock();
    WriteBatch(batch, bWait);
}

bool CTraceLog::LockFor(bool bWait)
{
    if (!bWait) return m_lock.TryLock();
    m_lock.Lock();
    return true;
}

void CTraceLog::WriteBatch(CHeapBuffer& batch, bool bWait)
{
    if (batch.Size() <= 0) return;
    WriteToFile(batch.Data(), batch.Size());
    batch.Clear();
    if (!LockFor(bWait)) return;
    m_flushStopwatch.Restart();
    m_lock.Unlock();
}

HANDLE CTraceLog::OpenTraceFile() const
{
    // Read sharing only: writers in other processes meet a sharing violation
    // and retry.
    return CreateFileW(g_wszTraceFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool CTraceLog::RedirectIntoDirectory()
{
    // c:\MorvaneTrace.txt becomes c:\MorvaneTrace.txt\MorvaneTrace.txt.
    const WCHAR* pwszFilePart = g_wszTraceFile;
    for (const WCHAR* p = g_wszTraceFile; *p; ++p)
    {
        if (*p == L'\\' || *p == L'/') pwszFilePart = p + 1;
    }
    size_t cchOld = std::wcslen(g_wszTraceFile);
    size_t cchFilePart = std::wcslen(pwszFilePart);
    if (cchFilePart == 0 || cchOld + 1 + cchFilePart >= TRACE_FILE_NAME_CHARS) return false;

    DWORD dwAttributes = GetFileAttributesW(g_wszTraceFile);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
    {
        if (!CreateDirectoryW(g_wszTraceFile, nullptr)) return false;
    }
    else if (!(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        return false;
    }

    WCHAR wszRedirected[TRACE_FILE_NAME_CHARS];
    std::memcpy(wszRedirected, g_wszTraceFile, cchOld * sizeof(WCHAR));
    wszRedirected[cchOld] = L'\\';
    std::memcpy(wszRedirected + cchOld + 1, pwszFilePart, (cchFilePart + 1) * sizeof(WCHAR));
    std::memcpy(g_wszTraceFile, wszRedirected, sizeof(wszRedirected));
    InterlockedExchange(&m_bRedirectAllowed, 0);
    return true;
}

void CTraceLog::WriteToFile(const BYTE* pb, LONG cb)
{
    if (!pb || cb <= 0) return;
    DWORD dwDeadline = GetTickCount() + OPEN_RETRY_MS;
    HANDLE hFile = OpenTraceFile();
    while (m_bRedirectAllowed && hFile == INVALID_HANDLE_VALUE)
    {
        DWORD dwError = GetLastError();
        if (dwError == ERROR_ACCESS_DENIED && RedirectIntoDirectory())
        {
            hFile = OpenTraceFile();
            break;
        }
        bool bRetry = dwError == ERROR_SHARING_VIOLATION || dwError == ERROR_LOCK_VIOLATION;
        if (!bRetry || static_cast<LONG>(GetTickCount() - dwDeadline) >= 0) return;
        Sleep(1);
        hFile = OpenTraceFile();
    }
    if (hFile == INVALID_HANDLE_VALUE) return;

    LARGE_INTEGER size = {};
    bool bWritten = true;
    if (GetFileSizeEx(hFile, &size) && size.QuadPart == 0) bWritten = WriteAll(hFile, UTF8_BOM, sizeof(UTF8_BOM));
    LARGE_INTEGER zero = {};
    if (bWritten && SetFilePointerEx(hFile, zero, nullptr, FILE_END)) WriteAll(hFile, pb, cb);
    CloseHandle(hFile);
}

bool CTraceLog::TryLockFor(DWORD dwMilliseconds)
{
    DWORD dwStart = GetTickCount();
    while (!m_lock.TryLock())
    {
        if (GetTickCount() - dwStart >= dwMilliseconds) return false;
        Sleep(TEARDOWN_LOCK_RETRY_MS);
    }
    return true;
}

void CTraceLog::TakePending(CHeapBuffer& batch)
{
    CHeapBuffer* pPending = m_pPending;
    m_pPending = nullptr;
    if (!pPending) return;
    batch.Swap(*pPending);
    CHeapBuffer::Destroy(pPending);
}

void CTraceLog::TakeTimer(HANDLE* phQueue, HANDLE* phTimer)
{
    *phTimer = InterlockedExchangePointer(&m_hTimer, nullptr);
    *phQueue = InterlockedExchangePointer(&m_hTimerQueue, nullptr);
    m_pvTimerOwner = nullptr;
}

void CTraceLog::StopTimer(HANDLE hQueue, HANDLE hTimer)
{
    LONG lBusy = InterlockedIncrement(&m_lBusy);
    // Waits for a callback that is running or already due. That cannot hang:
    // the callback runs on the queue's own thread (no thread start, so no
    // loader lock) and never waits for the logger's lock.
    if (hQueue && hTimer) DeleteTimerQueueTimer(hQueue, hTimer, INVALID_HANDLE_VALUE);
    if (hQueue) DeleteTimerQueueEx(hQueue, nullptr);
    DWORD dwStart = GetTickCount();
    while (lBusy > 1 && GetTickCount() - dwStart < TEARDOWN_BUSY_MS)
    {
        InterlockedDecrement(&m_lBusy);
        Sleep(10);
        lBusy = InterlockedIncrement(&m_lBusy);
    }
    InterlockedDecrement(&m_lBusy);
    if (hTimer) ModuleLock::Decrement();
}

LONG CTraceLog::ReleaseRef(bool bProcessExit)
{
    LONG lRemaining = InterlockedDecrement(&m_lRefCount);
    // At process exit the other threads are gone: a lock they held stays
    // held, so one try is all there is.
    bool bLocked = bProcessExit ? m_lock.TryLock() : TryLockFor(TEARDOWN_LOCK_MS);
    // At process exit the timer's thread is gone too, and its queue must not
    // be waited on: nothing will ever finish there.
    bool bOwner = !bProcessExit && m_pvTimerOwner == ModuleIdentity();

    CHeapBuffer batch;
    HANDLE hQueue = nullptr;
    HANDLE hTimer = nullptr;
    if (bLocked)
    {
        TakePending(batch);
        if (bOwner) TakeTimer(&hQueue, &hTimer);
        m_lock.Unlock();
    }
    else
    {
        // Another thread holds the lock, so the pending text cannot be taken.
        // The pending buffer may carry this module's memory functions, which
        // go away with it: it is given up (and leaked) instead, and the next
        // Append makes a new one.
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&m_pPending), nullptr);
        if (bOwner) TakeTimer(&hQueue, &hTimer);
    }
    WriteBatch(batch, true);
    if (bOwner) StopTimer(hQueue, hTimer);
    if (lRemaining != 0) return lRemaining;

    // The last reference. A logger whose lock another thread holds is never
    // freed: it is left to leak, whole, for that thread to finish with.
    if (!m_lock.TryLock()) return 0;
    TakePending(batch);
    m_lock.Unlock();
    WriteBatch(batch, true);
    if (m_lock.OwnerThreadId() != 0) return 0;
    Destroy();
    return 0;
}
