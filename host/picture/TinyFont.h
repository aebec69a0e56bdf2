#pragma once
// A 5 x 7 pixel font for labels drawn into frames: digits, the space and the
// lower-case letters of the words the host writes (kept, dropped, repeated, passed).

#include "DibSurface.h"

#include <windows.h>

class CTinyFont
{
public:
    static constexpr int kGlyphWidth = 5;
    static constexpr int kGlyphHeight = 7;
    static constexpr int kAdvance = 6;  // glyph and one column of space

    // Characters without a glyph are left blank. Clips to the surface.
    static void DrawText(CDibSurface& surface, const char* pszText, int left, int top, int scale, UINT32 value);
    // Width in pixels of the text at the scale, without the trailing space.
    static int TextWidth(const char* pszText, int scale);
};
