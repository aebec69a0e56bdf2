#pragma once
// Lets F1 in a property frame open a page's help: the frame's window
// procedure is replaced while the page is active. The record hangs on the
// frame's GWLP_USERDATA, so pages of other modules of the maker recognise it
// by its tag and do not hook the frame twice.

#include "ui/HelpNames.h"

#include <windows.h>

// Marks a HelpHookRecord; the same in every module that installs the hook.
const DWORD HELP_HOOK_TAG = 0x4B484651;  // "QFHK"

struct HelpHookRecord
{
    DWORD dwTag;
    char szName[MAX_PATH];
    HWND hPageWnd;
    WNDPROC pfnPrevProc;
    LONG_PTR prevUserData;
    DWORD dwKind;
};

// E_OUTOFMEMORY when no record could be made; S_OK otherwise, also when
// another page has hooked the frame already.
HRESULT HookFrameHelp(HWND hPageWnd, const char* pszName, ComponentHelpKind kind);

// Removes the hook from the page's frame, whichever page made it.
void UnhookFrameHelp(HWND hPageWnd);

// The hooked frame's window procedure.
LRESULT CALLBACK FrameHelpProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The hook record on the frame window, or null.
HelpHookRecord* FindHelpHookRecord(HWND hFrame);
