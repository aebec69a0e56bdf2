#pragma once
// An application's user-interface thread for the benchmarks: pumps messages,
// answers pings to a window of its own, and runs tasks on itself.

#include <functional>
#include <windows.h>

class BenchOwnerThread
{
public:
    BenchOwnerThread();
    ~BenchOwnerThread();
    BenchOwnerThread(const BenchOwnerThread&) = delete;
    BenchOwnerThread& operator=(const BenchOwnerThread&) = delete;

    // Runs the task on the thread and waits for it.
    void Run(std::function<void()> task);
    // Runs the task on the thread without waiting; the loop is held meanwhile.
    void Post(std::function<void()> task);
    // A bare PostMessage to the thread's window and the event it sets: the
    // thread's own, or hPong for one of several callers at once.
    void RoundTrip(HANDLE hPong = nullptr);
    // The processor time the thread has had so far, user and kernel.
    double BusyMicroseconds() const;

private:
    static LRESULT CALLBACK PingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static DWORD WINAPI Proc(void* pContext);

    HANDLE m_hReady = nullptr;
    HANDLE m_hPong = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_dwId = 0;
    HWND m_hPing = nullptr;
};
