#pragma once
// The module's hidden windows, one per callback dispatcher, each owned by the
// thread that made it: their window class, shared by all; the list of windows
// by thread, which a thread's end sweeps; the windows that dispatchers gone on
// another thread left behind, each holding a module count until its thread
// destroys it; and the count of call messages still queued for them.

#include <windows.h>

class CDispatcherWindows
{
public:
    // A message-only window of the dispatchers' class on this thread, the
    // class registered first (with pfnWndProc) when it is not. Null and *phr
    // when it could not be made.
    static HWND Create(HMODULE hInstance, WNDPROC pfnWndProc, HRESULT* phr);

    // The window's dispatcher went on another thread: only the window's own
    // thread can destroy it, and its procedure is in this module. It holds a
    // module count until then, and a posted message asks that thread to.
    static void LeaveBehind(HWND hWnd);

    // Refused by the system while any window still uses the class; a later
    // dispatcher registers it again.
    static void UnregisterWindowClass(HMODULE hInstance);

    // The window procedure's part for the windows' own messages: a request to
    // destroy a window left behind, and the end of any window. False for any
    // other message.
    static bool OnWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* plResult);

    // A call message was posted to one of the windows, or has left its queue
    // (dispatched, or let go of).
    static void CallQueued();
    static void CallTaken();

    // A thread is ending (DLL_THREAD_DETACH): its windows are taken off the
    // list, the calls still queued for them are let go, and those left
    // behind go now, while this module's window procedure can still give
    // their module count back. Returns at once when this module has no
    // window and no call is queued.
    static void OnThreadDetach();
};
