/*
 * Subclasses the parent window of a property page so that WM_HELP there opens the page's help, and
 * passes other messages on to the earlier procedure. HookFrameHelp puts a tagged record into the
 * frame's GWLP_USERDATA, where FrameHelpProc and UnhookFrameHelp look it up again. The displaced
 * user data and procedure are kept in that record until the unhook puts them back.
 */
#include "ui/FrameHelpHook.h"

#include "ui/ComponentHelp.h"

namespace
{
// GWLP_USERDATA belongs to the frame's own code until a hook is there: it is
// only read as a record when that memory can be read whole.
bool IsReadable(const void* p, size_t cb)
{
    MEMORY_BASIC_INFORMATION info = {};
    if (!p || VirtualQuery(p, &info, sizeof(info)) != sizeof(info)) return false;
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (!(info.Protect & readable)) return false;
    // The whole range has to lie in the one region that VirtualQuery describes; a range running on
    // into the next region counts as unreadable, even if that one could be read.
    const BYTE* pEnd = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize;
    return static_cast<const BYTE*>(p) + cb <= pEnd;
}
}

HelpHookRecord* FindHelpHookRecord(HWND hFrame)
{
    auto* pRecord = reinterpret_cast<HelpHookRecord*>(GetWindowLongPtrA(hFrame, GWLP_USERDATA));
    if (!IsReadable(pRecord, sizeof(*pRecord)) || pRecord->dwTag != HELP_HOOK_TAG) return nullptr;
    return pRecord;
}

HRESULT HookFrameHelp(HWND hPageWnd, const char* pszName, ComponentHelpKind kind)
{
    HWND hFrame = GetParent(hPageWnd);
    // A page without a parent also gets S_OK, with nothing hooked.
    if (!hFrame || FindHelpHookRecord(hFrame)) return S_OK;

    // From the process heap: the page that unhooks may live in another module.
    auto* pRecord = static_cast<HelpHookRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(HelpHookRecord)));
    if (!pRecord) return E_OUTOFMEMORY;
    pRecord->dwTag = HELP_HOOK_TAG;
    lstrcpynA(pRecord->szName, pszName, sizeof(pRecord->szName));
    pRecord->hPageWnd = hPageWnd;
    pRecord->prevUserData = GetWindowLongPtrA(hFrame, GWLP_USERDATA);
    // The record goes in before the procedure: FrameHelpProc answers 0 to messages for which it
    // finds no record.
    SetWindowLongPtrA(hFrame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pRecord));
    pRecord->dwKind = kind;
    pRecord->pfnPrevProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hFrame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameHelpProc)));
    return S_OK;
}

void UnhookFrameHelp(HWND hPageWnd)
{
    HWND hFrame = GetParent(hPageWnd);
    HelpHookRecord* pRecord = hFrame ? FindHelpHookRecord(hFrame) : nullptr;
    if (!pRecord) return;
    // The procedure goes back first, while the record is still in place; the record is freed last,
    // as both values are read from it.
    SetWindowLongPtrA(hFrame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pRecord->pfnPrevProc));
    SetWindowLongPtrA(hFrame, GWLP_USERDATA, pRecord->prevUserData);
    HeapFree(GetProcessHeap(), 0, pRecord);
}

LRESULT CALLBACK FrameHelpProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    HelpHookRecord* pRecord = FindHelpHookRecord(hWnd);
    if (!pRecord) return 0;
    if (uMsg == WM_HELP)
    {
        // The page may unhook while the help's boxes run their message loops.
        char szName[MAX_PATH];
        lstrcpynA(szName, pRecord->szName, sizeof(szName));
        ShowComponentHelpOrNotice(szName, static_cast<ComponentHelpKind>(pRecord->dwKind));
        return TRUE;
    }
    return CallWindowProcA(pRecord->pfnPrevProc, hWnd, uMsg, wParam, lParam);
}
