/*
 * Runs tasks on one dedicated thread while the caller blocks until its task has finished. Run
 * queues the task under the lock and signals one auto-reset event; Loop wakes, and RunPendingTask
 * executes it and signals the other. Between tasks the thread dispatches messages or just sleeps.
 */
#include "callback/PumpingThread.h"

#include <objbase.h>

PumpingThread::PumpingThread(bool bPumpMessages)
    : m_bPumpMessages(bPumpMessages),
      m_hTaskReady(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_hTaskDone(CreateEventA(nullptr, FALSE, FALSE, nullptr))
{
    InitializeCriticalSection(&m_cs);
    // Started last, because the new thread uses the lock and both events.
    m_hThread = CreateThread(nullptr, 0, &ThreadProc, this, 0, &m_dwThreadId);
}

PumpingThread::~PumpingThread()
{
    // Set by a task on the thread itself, so Loop sees the flag without a lock.
    Run([this] { m_bStop = true; });
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    CloseHandle(m_hTaskReady);
    CloseHandle(m_hTaskDone);
    DeleteCriticalSection(&m_cs);
}

// Must not be called from inside a task: the thread would wait for itself.
void PumpingThread::Run(std::function<void()> task)
{
    EnterCriticalSection(&m_cs);
    m_tasks.push_back(std::move(task));
    LeaveCriticalSection(&m_cs);
    SetEvent(m_hTaskReady);
    WaitForSingleObject(m_hTaskDone, INFINITE);
}

DWORD WINAPI PumpingThread::ThreadProc(void* pContext)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static_cast<PumpingThread*>(pContext)->Loop();
    CoUninitialize();
    return 0;
}

bool PumpingThread::RunPendingTask()
{
    EnterCriticalSection(&m_cs);
    if (m_tasks.empty())
    {
        LeaveCriticalSection(&m_cs);
        return false;
    }
    std::function<void()> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    LeaveCriticalSection(&m_cs);
    task();
    SetEvent(m_hTaskDone);
    return true;
}

void PumpingThread::Loop()
{
    while (!m_bStop)
    {
        if (!m_bPumpMessages)
        {
            WaitForSingleObject(m_hTaskReady, INFINITE);
            RunPendingTask();
            continue;
        }
        DWORD wait = MsgWaitForMultipleObjects(1, &m_hTaskReady, FALSE, INFINITE, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0)
        {
            RunPendingTask();
            continue;
        }
        MSG msg;
        // Empties the queue, since the next wait wakes only for newly arrived input.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}
