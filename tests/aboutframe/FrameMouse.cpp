#include "aboutframe/FrameMouse.h"

#include <windowsx.h>

FrameMouse* FrameMouse::s_pActive = nullptr;

FrameMouse::FrameMouse(PropertyFrameThread& frame) : m_frame(frame)
{
    s_pActive = this;
    m_frame.Run([this] {
        m_hSeenHook = SetWindowsHookExA(WH_CALLWNDPROC, &SeenHook, nullptr, GetCurrentThreadId());
        m_hTakenHook = SetWindowsHookExA(WH_GETMESSAGE, &TakenHook, nullptr, GetCurrentThreadId());
    });
}

FrameMouse::~FrameMouse()
{
    m_frame.Run([this] {
        if (m_hSeenHook) UnhookWindowsHookEx(m_hSeenHook);
        if (m_hTakenHook) UnhookWindowsHookEx(m_hTakenHook);
    });
    s_pActive = nullptr;
}

// Every mouse message is hit-tested (WM_NCHITTEST with the screen point) and
// then announced with WM_SETCURSOR before the window takes it.
LRESULT CALLBACK FrameMouse::SeenHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* pMsg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && s_pActive)
    {
        CAutoLock lock(s_pActive->m_lock);
        if (pMsg->message == WM_NCHITTEST) s_pActive->m_ptHitTest = { GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam) };
        if (pMsg->message == WM_SETCURSOR) s_pActive->m_ptSeen = s_pActive->m_ptHitTest;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK FrameMouse::TakenHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* pMsg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && s_pActive)
    {
        switch (pMsg->message)
        {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_NCLBUTTONDBLCLK:
        {
            CAutoLock lock(s_pActive->m_lock);
            ++s_pActive->m_cButtons;
            break;
        }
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

bool FrameMouse::WaitSeenAt(POINT pt)
{
    return WaitUntil([&] {
        CAutoLock lock(m_lock);
        return m_ptSeen.x == pt.x && m_ptSeen.y == pt.y;
    });
}

bool FrameMouse::MoveTo(POINT pt)
{
    // A move onto the point the pointer is at already makes no mouse message:
    // the pointer steps aside first, so that the frame sees it arrive.
    POINT ptNow = {};
    GetCursorPos(&ptNow);
    if (ptNow.x == pt.x && ptNow.y == pt.y)
    {
        const POINT ptAside = { pt.x + 1, pt.y };
        Send(MOUSEEVENTF_MOVE, ptAside);
        if (!WaitSeenAt(ptAside)) return false;
    }
    Send(MOUSEEVENTF_MOVE, pt);
    return WaitSeenAt(pt);
}

bool FrameMouse::MoveTo(HWND hWnd)
{
    RECT rc = {};
    GetWindowRect(hWnd, &rc);
    return MoveTo(POINT{ (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 });
}

bool FrameMouse::Button(DWORD dwFlags)
{
    LONG cBefore = 0;
    {
        CAutoLock lock(m_lock);
        cBefore = m_cButtons;
    }
    Send(dwFlags);
    return WaitUntil([&] {
        CAutoLock lock(m_lock);
        return m_cButtons > cBefore;
    });
}
