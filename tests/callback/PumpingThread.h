#pragma once
// A thread of the test that runs tasks handed to it and, unless told not to,
// pumps its messages like an application's user-interface thread.

#include <windows.h>

#include <deque>
#include <functional>

class PumpingThread
{
public:
    explicit PumpingThread(bool bPumpMessages = true);
    ~PumpingThread();
    PumpingThread(const PumpingThread&) = delete;
    PumpingThread& operator=(const PumpingThread&) = delete;

    // Runs the task on the thread and returns when it is done.
    void Run(std::function<void()> task);
    DWORD Id() const { return m_dwThreadId; }

private:
    static DWORD WINAPI ThreadProc(void* pContext);
    void Loop();
    bool RunPendingTask();

    bool m_bPumpMessages;
    HANDLE m_hTaskReady;
    HANDLE m_hTaskDone;
    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
    CRITICAL_SECTION m_cs;
    std::deque<std::function<void()>> m_tasks;
    bool m_bStop = false;
};
