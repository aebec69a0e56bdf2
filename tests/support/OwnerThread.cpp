/*
 * Runs a thread whose message loop executes tasks that other threads post to it. Post sends a heap
 * copy of the task in a thread message, and the loop runs and deletes it; Run and HoldLoop add
 * events to wait on. A held loop sits inside such a task, so later messages stay queued until
 * m_hUnblock is set.
 */
#include "support/OwnerThread.h"

#include <objbase.h>

namespace
{
const UINT WM_RUN_TASK = WM_APP + 1;
// The message by which a dispatcher hands a call to its owning thread.
const UINT kCallMessage = 2024;
}

OwnerThread::OwnerThread()
    : m_hReady(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_hHeld(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_hUnblock(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    m_hThread = CreateThread(nullptr, 0, &OwnerThread::ThreadProc, this, 0, &m_dwThreadId);
    // PostThreadMessage fails while the target has no message queue, so wait until the thread has
    // made one.
    WaitForSingleObject(m_hReady, INFINITE);
}

OwnerThread::~OwnerThread()
{
    // Frees a held loop first; otherwise it would never reach WM_QUIT and the join would hang.
    SetEvent(m_hUnblock);
    PostThreadMessageA(m_dwThreadId, WM_QUIT, 0, 0);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    CloseHandle(m_hReady);
    CloseHandle(m_hHeld);
    CloseHandle(m_hUnblock);
}

DWORD WINAPI OwnerThread::ThreadProc(void* pContext)
{
    OwnerThread* pThis = static_cast<OwnerThread*>(pContext);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the message queue
    SetEvent(pThis->m_hReady);
    // m_bExit is tested before GetMessage, so after BlockThenExit no further message is taken.
    while (!pThis->m_bExit && GetMessageA(&msg, nullptr, 0, 0) > 0)
    {
        if (msg.hwnd || msg.message != WM_RUN_TASK)
        {
            if (msg.message == kCallMessage) InterlockedIncrement(&pThis->m_cCallMessages);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        std::function<void()>* pTask = reinterpret_cast<std::function<void()>*>(msg.lParam);
        (*pTask)();
        delete pTask;
    }
    CoUninitialize();
    return 0;
}

void OwnerThread::Post(const std::function<void()>& task)
{
    PostThreadMessageA(m_dwThreadId, WM_RUN_TASK, 0, reinterpret_cast<LPARAM>(new std::function<void()>(task)));
}

void OwnerThread::Run(const std::function<void()>& task)
{
    HANDLE hDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Capturing by reference is sound because Run outlasts the task. Calling Run on the owning
    // thread itself would wait forever.
    Post([&task, hDone] { task(); SetEvent(hDone); });
    WaitForSingleObject(hDone, INFINITE);
    CloseHandle(hDone);
}

void OwnerThread::HoldLoop(bool bExit)
{
    // The event is manual-reset and stays set after an earlier Unblock; without this the new hold
    // would fall straight through.
    ResetEvent(m_hUnblock);
    Post([this, bExit] {
        SetEvent(m_hHeld);
        WaitForSingleObject(m_hUnblock, INFINITE);
        if (bExit) m_bExit = true;
    });
    WaitForSingleObject(m_hHeld, INFINITE);
}

void OwnerThread::Block()
{
    HoldLoop(false);
}

void OwnerThread::BlockThenExit()
{
    HoldLoop(true);
}

void OwnerThread::Unblock()
{
    SetEvent(m_hUnblock);
}

bool OwnerThread::Join(DWORD dwMs)
{
    return WaitForSingleObject(m_hThread, dwMs) == WAIT_OBJECT_0;
}
