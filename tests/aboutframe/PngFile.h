#pragma once
// Writes an RGB image as a PNG file (stored, uncompressed deflate blocks).

#include <windows.h>
#include <vector>

// pixels: top row first, 0x00RRGGBB each.
bool WritePngFile(const char* pszPath, const std::vector<DWORD>& pixels, int width, int height);
