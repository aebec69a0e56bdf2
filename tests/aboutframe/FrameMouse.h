#pragma once
// The system's mouse, driven through SendInput and taken step by step by the
// frame's thread: a move returns once the frame has hit-tested the pointer at
// the new point and it stays there, a button once the frame has announced it
// (WM_SETCURSOR), a press never soon enough after a release to be a double
// click. Without the waits the input races the pointer: under Wine 10 a press
// or release lands where the pointer was before the move, or is lost while a
// new frame is not yet the window under the pointer.

#include "aboutframe/PropertyFrameThread.h"
#include "util/CriticalSection.h"

class FrameMouse
{
public:
    explicit FrameMouse(PropertyFrameThread& frame);
    ~FrameMouse();  // before the frame closes
    FrameMouse(const FrameMouse&) = delete;
    FrameMouse& operator=(const FrameMouse&) = delete;

    bool MoveTo(POINT pt);
    bool MoveTo(HWND hWnd);  // to its centre
    bool Press() { return Button(MOUSEEVENTF_LEFTDOWN); }
    bool Release() { return Button(MOUSEEVENTF_LEFTUP); }
    bool Click() { return Press() && Release(); }

private:
    static LRESULT CALLBACK SeenHook(int code, WPARAM wParam, LPARAM lParam);
    void Park();
    static void Send(DWORD dwFlags, POINT pt = {});
    bool SeenAt(POINT pt);
    bool WaitSeenAt(POINT pt, DWORD dwTimeoutMs);
    bool Button(DWORD dwFlags);

    static FrameMouse* s_pActive;  // the hooks' one instance

    PropertyFrameThread& m_frame;
    HHOOK m_hSeenHook = nullptr;
    CCritSec m_lock;  // guards the fields below, written on the frame's thread
    POINT m_ptHitTest = { -1, -1 };  // of the hit test under way
    POINT m_ptSeen = { -1, -1 };     // of the last WM_SETCURSOR
    LONG m_cButtons = 0;             // left-button messages announced
    DWORD m_dwLastRelease = 0;       // tick of the last release, on the test's thread
};
