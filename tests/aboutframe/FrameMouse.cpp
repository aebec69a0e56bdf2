#include "aboutframe/FrameMouse.h"

#include <windowsx.h>

FrameMouse* FrameMouse::s_pActive = nullptr;

FrameMouse::FrameMouse(PropertyFrameThread& frame) : m_frame(frame)
{
    s_pActive = this;
    m_frame.Run([this] {
        m_hSeenHook = SetWindowsHookExA(WH_CALLWNDPROC, &SeenHook, nullptr, GetCurrentThreadId());
    });
    Park();
}

// A frame that opens under a pointer already resting on a test's target gets
// no mouse message before the first press, and Wine may then lose that press.
// So the pointer first makes two real moves inside the frame, between two
// points near its top-left corner that are no control's centre; it ends on
// the second, so the next frame's first move is real again.
void FrameMouse::Park()
{
    HWND hFrame = m_frame.Frame();
    if (!hFrame) return;
    // A press on a frame that is not yet the active window may only activate it.
    m_frame.Run([hFrame] { SetForegroundWindow(hFrame); });
    WaitUntil([hFrame] { return GetForegroundWindow() == hFrame; }, 2000);
    POINT ptFirst = { 2, 2 }, ptSecond = { 4, 2 };
    ClientToScreen(hFrame, &ptFirst);
    ClientToScreen(hFrame, &ptSecond);
    MoveTo(ptFirst);
    MoveTo(ptSecond);
}

FrameMouse::~FrameMouse()
{
    m_frame.Run([this] {
        if (m_hSeenHook) UnhookWindowsHookEx(m_hSeenHook);
    });
    s_pActive = nullptr;
}

// Every mouse message is hit-tested (WM_NCHITTEST with the screen point) and
// then announced with WM_SETCURSOR, first to the window under the pointer,
// which then passes it to its parents. A button's announcement comes even
// when the press is eaten because it activates the frame.
LRESULT CALLBACK FrameMouse::SeenHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* pMsg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && s_pActive)
    {
        CAutoLock lock(s_pActive->m_lock);
        if (pMsg->message == WM_NCHITTEST) s_pActive->m_ptHitTest = { GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam) };
        if (pMsg->message == WM_SETCURSOR && reinterpret_cast<HWND>(pMsg->wParam) == pMsg->hwnd)
        {
            s_pActive->m_ptSeen = s_pActive->m_ptHitTest;
            const UINT uMouseMsg = HIWORD(pMsg->lParam);
            if (uMouseMsg == WM_LBUTTONDOWN || uMouseMsg == WM_LBUTTONUP || uMouseMsg == WM_LBUTTONDBLCLK) ++s_pActive->m_cButtons;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void FrameMouse::Send(DWORD dwFlags, POINT pt)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = dwFlags;
    if (dwFlags & MOUSEEVENTF_MOVE)
    {
        input.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
        input.mi.dx = MulDiv(pt.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(pt.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    SendInput(1, &input, sizeof(input));
}

bool FrameMouse::SeenAt(POINT pt)
{
    CAutoLock lock(m_lock);
    return m_ptSeen.x == pt.x && m_ptSeen.y == pt.y;
}

bool FrameMouse::WaitSeenAt(POINT pt, DWORD dwTimeoutMs)
{
    return WaitUntil([&] { return SeenAt(pt); }, dwTimeoutMs);
}

bool FrameMouse::MoveTo(POINT pt)
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        // Where the frame last saw the pointer, not GetCursorPos: under Wine 8
        // that may still give the point before the last move.
        if (!SeenAt(pt))
        {
            // A move onto the point the pointer is at already makes no mouse
            // message (a new frame opened under it), and Wine sometimes moves
            // the pointer without telling the window under it: a step aside
            // and back is a real move again.
            if (attempt > 0)
            {
                Send(MOUSEEVENTF_MOVE, POINT{ pt.x + 1, pt.y });
                Sleep(50);
            }
            Send(MOUSEEVENTF_MOVE, pt);
            if (!WaitSeenAt(pt, attempt == 0 ? 1000 : 2000)) continue;
        }
        // Wine 8 may still deliver a move from before this one, which takes
        // the pointer back for a moment: the point must hold.
        Sleep(50);
        if (SeenAt(pt)) return true;
    }
    return false;
}

bool FrameMouse::MoveTo(HWND hWnd)
{
    RECT rc = {};
    GetWindowRect(hWnd, &rc);
    return MoveTo(POINT{ (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 });
}

bool FrameMouse::Button(DWORD dwFlags)
{
    // Every press is a click of its own: one soon after a release on the same
    // spot would make a double click, which the window sees as another message.
    if (dwFlags == MOUSEEVENTF_LEFTDOWN && m_dwLastRelease)
    {
        const DWORD dwQuiet = GetDoubleClickTime() + 50;
        while (GetTickCount() - m_dwLastRelease < dwQuiet) Sleep(10);
    }
    LONG cBefore = 0;
    {
        CAutoLock lock(m_lock);
        cBefore = m_cButtons;
    }
    Send(dwFlags);
    const bool bSeen = WaitUntil([&] {
        CAutoLock lock(m_lock);
        return m_cButtons > cBefore;
    });
    if (dwFlags == MOUSEEVENTF_LEFTUP) m_dwLastRelease = GetTickCount();
    return bSeen;
}
