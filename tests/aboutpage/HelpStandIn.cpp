// Stands in for the HTML Help control: records what it was asked to show.
#include <windows.h>

namespace
{
LONG g_cCalls = 0;
char g_szLastFile[MAX_PATH] = {};
UINT g_uLastCommand = 0;
}

extern "C" HWND WINAPI HtmlHelpA(HWND, LPCSTR pszFile, UINT uCommand, DWORD_PTR)
{
    lstrcpynA(g_szLastFile, pszFile ? pszFile : "", sizeof(g_szLastFile));
    g_uLastCommand = uCommand;
    InterlockedIncrement(&g_cCalls);
    return nullptr;
}

// The number of calls so far, and the file and command of the last one.
extern "C" LONG WINAPI HelpStandInCalls(char* pszLastFile, int cbLastFile, UINT* puLastCommand)
{
    if (pszLastFile) lstrcpynA(pszLastFile, g_szLastFile, cbLastFile);
    if (puLastCommand) *puLastCommand = g_uLastCommand;
    return g_cCalls;
}
