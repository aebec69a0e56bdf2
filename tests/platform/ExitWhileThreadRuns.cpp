// Ends its process while another of its threads is starting or ending,
// without the component. Under Wine 10 (32-bit) the Wine process then dies
// now and then of SIGSEGV: the thread takes the signal that ends the process
// while on Wine's own side of its start or end, and Wine's handler faults.
// Not a test: tests/platform/exit-race-repro.sh runs it many times.
//   platform_exit_race starting   a thread is created, the process exits at once
//   platform_exit_race ending     a timer queue is deleted without waiting for
//                                 its thread, the process exits at once
//   platform_exit_race mf         Media Foundation is started, runs one work
//                                 item and is shut down, as the test programs
//                                 do before they return: its pool's thread ends
#include <windows.h>
#include <mfapi.h>
#include <objbase.h>

#include <cstring>

namespace
{
DWORD WINAPI ReturnAtOnce(LPVOID)
{
    return 0;
}

VOID CALLBACK Tick(PVOID, BOOLEAN) {}

class SignalOnInvoke : public IMFAsyncCallback
{
public:
    explicit SignalOnInvoke(HANDLE hDone) : m_hDone(hDone) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = (riid == IID_IUnknown || riid == __uuidof(IMFAsyncCallback)) ? static_cast<IMFAsyncCallback*>(this)
                                                                             : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // Lives as long as the process: the pool's thread lets go of it after
    // Invoke, which may be after the function that queued it has returned.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(IMFAsyncResult*) override
    {
        SetEvent(m_hDone);
        return S_OK;
    }

private:
    HANDLE m_hDone;
};

int StartThreadAndExit()
{
    HANDLE hThread = CreateThread(nullptr, 0, &ReturnAtOnce, nullptr, 0, nullptr);
    if (!hThread) return 1;
    CloseHandle(hThread);
    ExitProcess(0);
}

int EndTimerQueueAndExit()
{
    HANDLE hQueue = CreateTimerQueue();
    HANDLE hTimer = nullptr;
    if (!hQueue || !CreateTimerQueueTimer(&hTimer, hQueue, &Tick, nullptr, 1, 1, WT_EXECUTEINTIMERTHREAD)) return 1;
    Sleep(5);
    DeleteTimerQueueTimer(hQueue, hTimer, INVALID_HANDLE_VALUE);
    DeleteTimerQueueEx(hQueue, nullptr);
    ExitProcess(0);
}

int ShutDownMediaFoundationAndReturn()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET))) return 1;
    HANDLE hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    static SignalOnInvoke callback(hDone);
    const bool bRan = hDone && SUCCEEDED(MFPutWorkItem(MFASYNC_CALLBACK_QUEUE_STANDARD, &callback, nullptr)) &&
                      WaitForSingleObject(hDone, 5000) == WAIT_OBJECT_0;
    MFShutdown();
    CoUninitialize();
    if (hDone) CloseHandle(hDone);
    return bRan ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    const char* pszMode = argc > 1 ? argv[1] : "";
    if (std::strcmp(pszMode, "starting") == 0) return StartThreadAndExit();
    if (std::strcmp(pszMode, "ending") == 0) return EndTimerQueueAndExit();
    if (std::strcmp(pszMode, "mf") == 0) return ShutDownMediaFoundationAndReturn();
    return 2;
}
