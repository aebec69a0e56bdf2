#pragma once
// Turns a DIB image upside down in place.

#include <windows.h>

// Rows are DIB rows (padded to 4 bytes); a negative height is flipped like
// its absolute value. cbImage bounds what may be touched.
HRESULT FlipVertical(UINT32 width, INT32 height, UINT32 bitCount, BYTE* pImage, DWORD cbImage);
