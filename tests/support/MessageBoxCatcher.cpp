#include "support/MessageBoxCatcher.h"

namespace
{
// Where the innermost catcher records. Every installed hook sees each box;
// the first marks it, records it and presses OK.
std::vector<CaughtMessageBox>* g_pBoxes = nullptr;
const char kCaughtMark[] = "MessageBoxCatcher.caught";

// The message box's text is the static control with this identifier.
const int kMessageTextId = 0xFFFF;

std::string WindowText(HWND hWnd)
{
    char szText[1024] = "";
    GetWindowTextA(hWnd, szText, sizeof(szText));
    return szText;
}
}

MessageBoxCatcher::MessageBoxCatcher() : m_pOuterBoxes(g_pBoxes)
{
    g_pBoxes = &m_boxes;
    m_hHook = SetWindowsHookExA(WH_CALLWNDPROCRET, &MessageBoxCatcher::HookProc, nullptr, GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher()
{
    if (m_hHook) UnhookWindowsHookEx(m_hHook);
    g_pBoxes = m_pOuterBoxes;
}

// After the box has filled in its text: record it, then press OK.
LRESULT CALLBACK MessageBoxCatcher::HookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT* pMessage = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pMessage->message == WM_INITDIALOG && g_pBoxes && !GetPropA(pMessage->hwnd, kCaughtMark))
    {
        HWND hBox = pMessage->hwnd;
        SetPropA(hBox, kCaughtMark, reinterpret_cast<HANDLE>(1));
        HWND hText = GetDlgItem(hBox, kMessageTextId);
        g_pBoxes->push_back({ WindowText(hBox), hText ? WindowText(hText) : std::string() });
        PostMessageA(hBox, WM_COMMAND, IDOK, 0);
    }
    if (nCode == HC_ACTION && pMessage->message == WM_NCDESTROY) RemovePropA(pMessage->hwnd, kCaughtMark);
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}
