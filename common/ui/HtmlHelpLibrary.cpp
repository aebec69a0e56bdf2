/*
 * Finds and loads the HTML Help control and forwards calls to its HtmlHelpA. The first
 * CallHtmlHelpA runs LoadOnce, which asks the registry for the library's path, loads it from there
 * or from the system folder, and looks up the entry. Later calls use the stored entry without
 * loading again.
 */
#include "ui/HtmlHelpLibrary.h"

#include "util/FixedText.h"
#include "util/RegKey.h"

namespace
{
const char HTML_HELP_SERVER_KEY[] = "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
const char HTML_HELP_LIBRARY[] = "hhctrl.ocx";
// HtmlHelpA is exported by number.
const WORD HTML_HELP_A_ORDINAL = 14;

typedef HWND(WINAPI* HtmlHelpAFn)(HWND, LPCSTR, UINT, DWORD_PTR);

struct HtmlHelpEntry
{
    HMODULE hLibrary = nullptr;
    HtmlHelpAFn pfnHtmlHelpA = nullptr;
};

BOOL CALLBACK LoadOnce(PINIT_ONCE, PVOID pEntry, PVOID*)
{
    HtmlHelpEntry& entry = *static_cast<HtmlHelpEntry*>(pEntry);
    char szPath[MAX_PATH];
    entry.hLibrary = LoadHtmlHelpLibrary(ReadHtmlHelpLibraryPath(szPath, sizeof(szPath)) ? szPath : nullptr);
    if (entry.hLibrary)
    {
        entry.pfnHtmlHelpA = reinterpret_cast<HtmlHelpAFn>(reinterpret_cast<void*>(
            GetProcAddress(entry.hLibrary, MAKEINTRESOURCEA(HTML_HELP_A_ORDINAL))));
    }
    // A failure is remembered as well: later calls give 0 at once.
    return TRUE;
}
}

bool ReadHtmlHelpLibraryPath(char* pszPath, size_t cbPath)
{
    CRegKey key;
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, HTML_HELP_SERVER_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    key.Attach(hKey);

    char szValue[MAX_PATH + 1] = {};
    // One byte less than szValue holds, so a value stored without a terminator still ends at the
    // zero left there.
    DWORD dwType = 0, cbValue = MAX_PATH;
    if (RegQueryValueExA(key.Get(), nullptr, nullptr, &dwType, reinterpret_cast<BYTE*>(szValue), &cbValue) != ERROR_SUCCESS)
        return false;

    if (dwType == REG_EXPAND_SZ)
    {
        DWORD cchNeeded = ExpandEnvironmentStringsA(szValue, pszPath, static_cast<DWORD>(cbPath));
        // The count includes the terminator, so one equal to cbPath still fits; a larger one means
        // that the expansion did not.
        return cchNeeded != 0 && cchNeeded <= cbPath;
    }
    CFixedText path(pszPath, cbPath);
    return path.Append(szValue).Fits();
}

HMODULE LoadHtmlHelpLibrary(const char* pszRegisteredPath)
{
    if (pszRegisteredPath && *pszRegisteredPath)
    {
        // A registered path that fails to load is not final: the system folder is tried next.
        if (HMODULE hLibrary = LoadLibraryExA(pszRegisteredPath, nullptr, 0)) return hLibrary;
    }

    char szSystem[MAX_PATH], szPath[MAX_PATH];
    UINT cchSystem = GetSystemDirectoryA(szSystem, sizeof(szSystem));
    // A buffer that is too small yields the size needed, not the length written, hence the upper
    // check.
    if (cchSystem == 0 || cchSystem >= sizeof(szSystem)) return nullptr;
    CFixedText path(szPath, sizeof(szPath));
    path.Append(szSystem).EndWithBackslash().Append(HTML_HELP_LIBRARY);
    if (!path.Fits()) return nullptr;
    return LoadLibraryExA(szPath, nullptr, 0);
}

HWND CallHtmlHelpA(HWND hwndCaller, const char* pszFile, UINT uCommand, DWORD_PTR dwData)
{
    static INIT_ONCE s_once = INIT_ONCE_STATIC_INIT;
    static HtmlHelpEntry s_entry;
    // Threads that arrive during the first call wait here until LoadOnce is done, so s_entry is
    // complete when read.
    InitOnceExecuteOnce(&s_once, LoadOnce, &s_entry, nullptr);
    if (!s_entry.pfnHtmlHelpA) return nullptr;
    return s_entry.pfnHtmlHelpA(hwndCaller, pszFile, uCommand, dwData);
}
