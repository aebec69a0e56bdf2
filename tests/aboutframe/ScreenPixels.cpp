/*
 * Copies what the screen shows in the window's rectangle, so whatever covers the window is in the
 * picture too.
 */
#include "aboutframe/ScreenPixels.h"

std::vector<DWORD> ScreenPixels(HWND hWnd, SIZE* pSize)
{
    RECT rc = {};
    GetWindowRect(hWnd, &rc);
    SIZE size = { rc.right - rc.left, rc.bottom - rc.top };
    std::vector<DWORD> pixels(static_cast<size_t>(size.cx) * size.cy);
    BITMAPINFO info = {};
    // The negative height puts the top row first.
    info.bmiHeader = { sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    HDC hScreen = GetDC(nullptr);
    HDC hMem = CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, size.cx, size.cy);
    HGDIOBJ hOld = SelectObject(hMem, hBitmap);
    BitBlt(hMem, 0, 0, size.cx, size.cy, hScreen, rc.left, rc.top, SRCCOPY);
    // GetDIBits needs the bitmap out of any device context.
    SelectObject(hMem, hOld);
    GetDIBits(hMem, hBitmap, 0, size.cy, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(hBitmap);
    DeleteDC(hMem);
    ReleaseDC(nullptr, hScreen);
    // The fourth byte carries no colour.
    for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
    *pSize = size;
    return pixels;
}
