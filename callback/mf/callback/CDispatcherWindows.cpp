#include "callback/CDispatcherWindows.h"

#include "callback/CTransformPS.h"
#include "Module.h"
#include "util/CriticalSection.h"
#include "util/LastError.h"
#include "util/ModuleLock.h"

namespace
{
const char kClassName[] = "CTransformPS APC class";
const char kWindowTitle[] = "CTransformPS APC";

// Posted to a window whose dispatcher is gone: the owning thread destroys it.
const UINT WM_TRANSFORMPS_DESTROY = WM_USER + 1001;
// GWLP_USERDATA of such a window: it holds one module count. The window never
// holds the dispatcher's address, so it may outlive it.
const LONG_PTR kLeftBehindHoldsModule = 1;

// What a thread's end may have to sweep: windows left behind by dispatchers,
// and call messages still queued. Every other thread's end costs one read.
// Every window of the module counts: an owner's end takes its windows off
// the list even when none is left behind yet, since another thread may
// leave one behind just then.
volatile LONG g_cLeftBehind = 0;
volatile LONG g_cQueuedCalls = 0;
volatile LONG g_cWindows = 0;

bool AnyWindowWork()
{
    return InterlockedCompareExchange(&g_cWindows, 0, 0) != 0
           || InterlockedCompareExchange(&g_cLeftBehind, 0, 0) != 0
           || InterlockedCompareExchange(&g_cQueuedCalls, 0, 0) != 0;
}

// Registration and window creation on one side and unregistration on the
// other are one step each for every thread of the module, so a dispatcher
// made while another one goes away never finds its class unregistered
// between the look-up and the creation of its window.
CCritSec& WindowClassLock()
{
    static CCritSec s_csWindowClass;
    return s_csWindowClass;
}

// The module's windows and their threads: a thread's end sweeps its own. The
// system lists message-only windows only by a search that another thread's
// window, destroyed meanwhile, can cut short. The list's lock is held for the
// list alone, never across a call into the system: a thread's end takes it
// under the loader lock.
struct WindowEntry
{
    HWND hWnd;
    DWORD dwThreadId;
    WindowEntry* pNext;
};
WindowEntry* g_pWindows = nullptr;

CCritSec& WindowListLock()
{
    static CCritSec s_csWindowList;
    return s_csWindowList;
}

WindowEntry* NewWindowEntry()
{
    return static_cast<WindowEntry*>(HeapAlloc(GetProcessHeap(), 0, sizeof(WindowEntry)));
}

void FreeWindowEntry(WindowEntry* pEntry)
{
    HeapFree(GetProcessHeap(), 0, pEntry);
}

void ForgetWindow(HWND hWnd)
{
    WindowEntry* pForgotten = nullptr;
    {
        CAutoLock lock(WindowListLock());
        for (WindowEntry** ppEntry = &g_pWindows; *ppEntry; ppEntry = &(*ppEntry)->pNext)
        {
            if ((*ppEntry)->hWnd != hWnd) continue;
            pForgotten = *ppEntry;
            *ppEntry = pForgotten->pNext;
            InterlockedDecrement(&g_cWindows);
            break;
        }
    }
    if (pForgotten) FreeWindowEntry(pForgotten);
}

void RememberWindow(WindowEntry* pEntry, HWND hWnd)
{
    CAutoLock lock(WindowListLock());
    *pEntry = { hWnd, GetCurrentThreadId(), g_pWindows };
    g_pWindows = pEntry;
    InterlockedIncrement(&g_cWindows);
}

// Another module may register a class of the same name: a window is ours
// only when this module made it.
bool IsDispatcherWindow(HWND hWnd)
{
    if (reinterpret_cast<HMODULE>(GetWindowLongPtrA(hWnd, GWLP_HINSTANCE)) != g_hModule) return false;
    char className[sizeof(kClassName) + 1] = {};
    return GetClassNameA(hWnd, className, sizeof(className)) && lstrcmpA(className, kClassName) == 0;
}

// The window holds a module count until it is destroyed. False when the
// window went with its thread already.
bool HoldModuleFor(HWND hWnd)
{
    ModuleLock::Increment();
    InterlockedIncrement(&g_cLeftBehind);
    SetLastError(ERROR_SUCCESS);
    if (SetWindowLongPtrA(hWnd, GWLP_USERDATA, kLeftBehindHoldsModule) != 0 || GetLastError() == ERROR_SUCCESS)
        return true;
    InterlockedDecrement(&g_cLeftBehind);
    ModuleLock::Decrement();
    return false;
}

// Takes the module count a window left behind holds; the caller gives it
// back. Setting the window word returns the old value in one step, so only
// one taker gets it.
bool TakeModuleHold(HWND hWnd)
{
    if (SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0) != kLeftBehindHoldsModule) return false;
    InterlockedDecrement(&g_cLeftBehind);
    return true;
}

void DestroyLeftBehind(HWND hWnd)
{
    if (!TakeModuleHold(hWnd)) return;
    // Declared first: the count goes back only after the class is gone too.
    ModuleLock heldLock(ModuleLock::Adopt);
    HMODULE hInstance = reinterpret_cast<HMODULE>(GetWindowLongPtrA(hWnd, GWLP_HINSTANCE));
    DestroyWindow(hWnd);
    CDispatcherWindows::UnregisterWindowClass(hInstance);
}

// One window of the ending thread: the calls queued for it are let go, and a
// window left behind goes now.
void SweepWindowOfEndingThread(HWND hWnd)
{
    MSG msg;
    while (PeekMessageA(&msg, hWnd, WM_TRANSFORMPS_CALL, WM_TRANSFORMPS_CALL, PM_REMOVE))
    {
        if (msg.lParam) reinterpret_cast<CTransformPS*>(msg.lParam)->LetGoOfLostCall();
    }
    DestroyLeftBehind(hWnd);
}

// The ending thread's windows of this module: its end would take them away
// without a WM_NCDESTROY, and the calls queued for them without a dispatch.
void SweepWindowsOfEndingThread()
{
    const DWORD dwThread = GetCurrentThreadId();
    WindowEntry* pEnding = nullptr;
    {
        CAutoLock lock(WindowListLock());
        for (WindowEntry** ppEntry = &g_pWindows; *ppEntry;)
        {
            WindowEntry* pEntry = *ppEntry;
            if (pEntry->dwThreadId != dwThread)
            {
                ppEntry = &pEntry->pNext;
                continue;
            }
            *ppEntry = pEntry->pNext;
            pEntry->pNext = pEnding;
            pEnding = pEntry;
            InterlockedDecrement(&g_cWindows);
        }
    }
    while (pEnding)
    {
        WindowEntry* pEntry = pEnding;
        pEnding = pEntry->pNext;
        // A handle of a window the system took without a word may have been reused since.
        const HWND hWnd = pEntry->hWnd;
        if (GetWindowThreadProcessId(hWnd, nullptr) == dwThread && IsDispatcherWindow(hWnd))
            SweepWindowOfEndingThread(hWnd);
        FreeWindowEntry(pEntry);
    }
}
}

HWND CDispatcherWindows::Create(HMODULE hInstance, WNDPROC pfnWndProc, HRESULT* phr)
{
    // A message-only window: it needs no desktop, so a service, a session
    // without one or a prefix without a display driver can still hand calls over.
    CAutoLock lock(WindowClassLock());
    WindowEntry* pEntry = NewWindowEntry();
    if (!pEntry)
    {
        *phr = E_OUTOFMEMORY;
        return nullptr;
    }
    WNDCLASSA wc = {};
    if (!GetClassInfoA(hInstance, kClassName, &wc))
    {
        wc = {};
        wc.lpfnWndProc = pfnWndProc;
        wc.hInstance = hInstance;
        wc.lpszClassName = kClassName;
        // A failure shows in CreateWindowExA.
        RegisterClassA(&wc);
    }
    SetLastError(ERROR_SUCCESS);
    const HWND hWnd = CreateWindowExA(0, kClassName, kWindowTitle, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      hInstance, nullptr);
    *phr = hWnd ? S_OK : LastErrorResult();
    if (!hWnd)
    {
        FreeWindowEntry(pEntry);
        return nullptr;
    }
    RememberWindow(pEntry, hWnd);
    return hWnd;
}

void CDispatcherWindows::LeaveBehind(HWND hWnd)
{
    if (!HoldModuleFor(hWnd)) return;
    // Should the post fail, the window keeps the count until it is destroyed.
    PostMessageA(hWnd, WM_TRANSFORMPS_DESTROY, 0, 0);
}

void CDispatcherWindows::UnregisterWindowClass(HMODULE hInstance)
{
    CAutoLock lock(WindowClassLock());
    UnregisterClassA(kClassName, hInstance);
}

bool CDispatcherWindows::OnWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* plResult)
{
    switch (uMsg)
    {
    case WM_TRANSFORMPS_DESTROY:
        DestroyLeftBehind(hWnd);
        *plResult = 0;
        return true;
    case WM_NCDESTROY:
    {
        ForgetWindow(hWnd);
        // A window left behind and destroyed some other way (its thread
        // ended) gives its count back here, after the last of its code.
        ModuleLock heldLock(ModuleLock::Empty);
        if (TakeModuleHold(hWnd)) heldLock = ModuleLock(ModuleLock::Adopt);
        *plResult = DefWindowProcA(hWnd, uMsg, wParam, lParam);
        return true;
    }
    default:
        return false;
    }
}

void CDispatcherWindows::CallQueued()
{
    InterlockedIncrement(&g_cQueuedCalls);
}

void CDispatcherWindows::CallTaken()
{
    InterlockedDecrement(&g_cQueuedCalls);
}

void CDispatcherWindows::OnThreadDetach()
{
    // Under the loader lock, on every thread of the host: nothing to do for
    // most of them.
    if (!AnyWindowWork()) return;
    SweepWindowsOfEndingThread();
}
