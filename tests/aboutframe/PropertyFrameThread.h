#pragma once
// The platform's property frame (OleCreatePropertyFrame) with the transform
// as its object, on a thread of its own. The test drives it from outside:
// input through the system, and short jobs that run on the frame's thread.

#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PropertyFrameThread
{
public:
    // Opens a frame with this many About pages and waits until it is shown.
    explicit PropertyFrameThread(int cPages = 1);
    ~PropertyFrameThread();  // closes the frame and waits for the thread to end
    PropertyFrameThread(const PropertyFrameThread&) = delete;
    PropertyFrameThread& operator=(const PropertyFrameThread&) = delete;

    bool IsOpen() const { return m_hFrame != nullptr && m_hPage != nullptr; }
    HWND Frame() const { return m_hFrame; }
    HWND Page() const { return m_hPage; }  // the page shown now
    HWND Control(int id) const { return GetDlgItem(m_hPage, id); }
    DWORD ThreadId() const { return m_dwThreadId; }

    // Runs fn on the frame's thread and waits for it to return.
    void Run(std::function<void()> fn);

    // Starts fn on the frame's thread; Wait() returns once fn has returned.
    class Job;
    std::shared_ptr<Job> Start(std::function<void()> fn);

    // The message boxes that the frame's thread shows now, by caption.
    std::vector<HWND> MessageBoxes(const std::string& caption) const;
    // The texts of a message box's labels.
    static std::string MessageBoxText(HWND hBox);

    // The About page windows among the frame's descendants.
    std::vector<HWND> PageWindows() const;

private:
    static DWORD WINAPI ThreadProc(void* pThis);
    static LRESULT CALLBACK JobHook(int code, WPARAM wParam, LPARAM lParam);
    void OpenFrame();

    int m_cPages;
    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadId = 0;
    HANDLE m_hHookReady = nullptr;
    HWND m_hFrame = nullptr;
    HWND m_hPage = nullptr;
    HRESULT m_hrFrame = E_PENDING;
};

class PropertyFrameThread::Job
{
public:
    explicit Job(std::function<void()> fn);
    ~Job();
    bool Wait(DWORD dwMilliseconds) const { return WaitForSingleObject(m_hDone, dwMilliseconds) == WAIT_OBJECT_0; }
    // For a caller that stops waiting: fn, which may reach the caller's
    // locals, never starts after this, and one that has started has returned.
    void Withdraw();

private:
    friend class PropertyFrameThread;
    // Runs fn unless it was withdrawn first.
    void RunUnlessWithdrawn();

    enum : LONG { kPending, kStarted, kWithdrawn };
    std::function<void()> m_fn;
    HANDLE m_hDone;
    volatile LONG m_state = kPending;
};

// Waits until pred() holds, checking every few milliseconds; false after the
// timeout. For waits on another thread or process, never for timing.
bool WaitUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs = 10000);
