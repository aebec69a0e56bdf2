/*
 * Runs a thread with a message loop and a window, so that other threads can hand it work or time a
 * wake-up. Tasks travel as thread messages carrying a heap-allocated function, pings as window
 * messages carrying the event to set. The constructor returns once the queue and window are ready,
 * and the destructor ends the loop and joins the thread before closing the handles.
 */
#include "BenchOwnerThread.h"

#include "Module.h"

#include <objbase.h>

namespace
{
const UINT WM_BENCH_PING = WM_APP + 20;  // to the ping window: set the pong event
const UINT WM_BENCH_TASK = WM_APP + 21;  // to the thread: run the task in lParam
const char kPingClass[] = "QxBench owner ping";
}

BenchOwnerThread::BenchOwnerThread()
{
    m_hReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hPong = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hThread = CreateThread(nullptr, 0, &Proc, this, 0, &m_dwId);
    WaitForSingleObject(m_hReady, INFINITE);
}

BenchOwnerThread::~BenchOwnerThread()
{
    PostThreadMessageA(m_dwId, WM_QUIT, 0, 0);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    CloseHandle(m_hReady);
    CloseHandle(m_hPong);
}

void BenchOwnerThread::Post(std::function<void()> task)
{
    // Ownership of the heap copy passes to the loop, which deletes it after the call.
    PostThreadMessageA(m_dwId, WM_BENCH_TASK, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(task))));
}

// Capturing the task by reference works because this call outlasts it. Calling it from the owner
// thread itself would deadlock: the wait would block the loop that has to run the task.
void BenchOwnerThread::Run(std::function<void()> task)
{
    HANDLE hDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    Post([&task, hDone] { task(); SetEvent(hDone); });
    WaitForSingleObject(hDone, INFINITE);
    CloseHandle(hDone);
}

// The events made here are auto-reset and wake one waiter per signal, so concurrent callers each
// need their own.
void BenchOwnerThread::RoundTrip(HANDLE hPong)
{
    if (!hPong) hPong = m_hPong;
    PostMessageA(m_hPing, WM_BENCH_PING, 0, reinterpret_cast<LPARAM>(hPong));
    WaitForSingleObject(hPong, INFINITE);
}

double BenchOwnerThread::BusyMicroseconds() const
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(m_hThread, &created, &exited, &kernel, &user)) return 0.0;
    auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // Thread times count 100 ns units, ten to a microsecond: 156,250 ticks give 15,625.
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10.0;
}

LRESULT CALLBACK BenchOwnerThread::PingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_BENCH_PING) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    SetEvent(reinterpret_cast<HANDLE>(lParam));
    return 0;
}

DWORD WINAPI BenchOwnerThread::Proc(void* pContext)
{
    auto* pThis = static_cast<BenchOwnerThread*>(pContext);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &PingProc;
    wc.hInstance = g_hModule;
    wc.lpszClassName = kPingClass;
    RegisterClassA(&wc);
    pThis->m_hPing = CreateWindowExA(0, kPingClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, g_hModule, nullptr);
    SetWindowLongPtrA(pThis->m_hPing, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
    MSG msg;
    // Forces the thread's message queue into being before the constructor is released; a thread
    // message posted earlier would fail.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(pThis->m_hReady);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
    {
        // Thread messages have no window, so DispatchMessage would discard a task; it must be run
        // here.
        if (msg.hwnd || msg.message != WM_BENCH_TASK)
        {
            DispatchMessageA(&msg);
            continue;
        }
        auto* pTask = reinterpret_cast<std::function<void()>*>(msg.lParam);
        (*pTask)();
        delete pTask;
    }
    // A window can be destroyed only by the thread that created it, and its class unregistered
    // only once it is gone.
    DestroyWindow(pThis->m_hPing);
    UnregisterClassA(kPingClass, g_hModule);
    CoUninitialize();
    return 0;
}
