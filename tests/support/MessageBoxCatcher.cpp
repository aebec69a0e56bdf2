#include "support/MessageBoxCatcher.h"

namespace
{
// The hook of the thread that made the catcher; one at a time.
std::vector<CaughtMessageBox>* g_pBoxes = nullptr;

// The message box's text is the static control with this identifier.
const int kMessageTextId = 0xFFFF;

std::string WindowText(HWND hWnd)
{
    char szText[1024] = "";
    GetWindowTextA(hWnd, szText, sizeof(szText));
    return szText;
}
}

MessageBoxCatcher::MessageBoxCatcher()
{
    g_pBoxes = &m_boxes;
    m_hHook = SetWindowsHookExA(WH_CALLWNDPROCRET, &MessageBoxCatcher::HookProc, nullptr, GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher()
{
    if (m_hHook) UnhookWindowsHookEx(m_hHook);
    g_pBoxes = nullptr;
}

// After the box has filled in its text: record it, then press OK.
LRESULT CALLBACK MessageBoxCatcher::HookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT* pMessage = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pMessage->message == WM_INITDIALOG && g_pBoxes)
    {
        HWND hBox = pMessage->hwnd;
        HWND hText = GetDlgItem(hBox, kMessageTextId);
        g_pBoxes->push_back({ WindowText(hBox), hText ? WindowText(hText) : std::string() });
        PostMessageA(hBox, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}
