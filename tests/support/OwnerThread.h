#pragma once
// A thread with a message loop that runs tasks handed to it, like an
// application's user-interface thread: the owning thread of dispatchers
// under test. Block holds the loop, as an owner that stops pumping.

#include <functional>
#include <windows.h>

class OwnerThread
{
public:
    OwnerThread();
    // Ends the loop (unless it ended already) and joins the thread.
    ~OwnerThread();
    OwnerThread(const OwnerThread&) = delete;
    OwnerThread& operator=(const OwnerThread&) = delete;

    // Runs the task on the thread and waits for it.
    void Run(const std::function<void()>& task);
    // Queues the task behind the messages already posted to the thread.
    void Post(const std::function<void()>& task);

    // Holds the loop until Unblock: posted messages stay queued. Returns once
    // the thread is held.
    void Block();
    void Unblock();
    // Holds the loop, then ends the thread when unblocked without looking at
    // any message still queued.
    void BlockThenExit();
    // Waits for the thread to end.
    bool Join(DWORD dwMs);

    DWORD ThreadId() const { return m_dwThreadId; }
    // The dispatcher's call messages (2024, as published) that the loop has
    // taken so far: whether a frame handed its call over, seen without a clock.
    LONG CallMessagesTaken() const
    {
        return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_cCallMessages), 0, 0);
    }

private:
    static DWORD WINAPI ThreadProc(void* pContext);
    void HoldLoop(bool bExit);

    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
    HANDLE m_hReady;
    HANDLE m_hHeld;
    HANDLE m_hUnblock;
    volatile bool m_bExit = false;
    volatile LONG m_cCallMessages = 0;
};
