#pragma once
// Access to HtmlHelpA of the HTML Help control (hhctrl.ocx), loaded on first
// use and kept for the life of the process.

#include <windows.h>

// HtmlHelpA: 0 when the library or its entry could not be found.
HWND CallHtmlHelpA(HWND hwndCaller, const char* pszFile, UINT uCommand, DWORD_PTR dwData);

// The library path registered under the HTML Help control's class; false
// when there is none or it does not fit the buffer.
bool ReadHtmlHelpLibraryPath(char* pszPath, size_t cbPath);

// Loads the library from a registered path, or, when that gives nothing,
// hhctrl.ocx from the system folder (never from the application's or the
// current folder, where anybody may have put a file of that name).
HMODULE LoadHtmlHelpLibrary(const char* pszRegisteredPath);
