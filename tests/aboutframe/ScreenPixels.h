#pragma once
// The pixels of a window as the screen shows them.

#include <windows.h>
#include <vector>

// Top row first, 0x00RRGGBB each; the window's size in *pSize.
std::vector<DWORD> ScreenPixels(HWND hWnd, SIZE* pSize);
