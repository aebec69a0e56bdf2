/*
 * Draws a frame's number and a marker box straight into its pixels, with sizes that follow the
 * picture height. Colours are encoded once for the surface's format and then passed on as raw
 * values.
 */
#include "FramePainter.h"

#include "TinyFont.h"

#include <algorithm>
#include <cstdio>

void CFramePainter::Paint(UINT32 frameNumber, CDibSurface& surface)
{
    if (!surface.IsValid()) return;
    const int width = static_cast<int>(surface.Width());
    const int height = static_cast<int>(surface.Height());
    const UINT32 black = surface.Encode(0, 0, 0);
    const UINT32 white = surface.Encode(255, 255, 255);

    // Ten digits of the largest UINT32 and the terminator fit in 12 bytes.
    char text[12];
    std::snprintf(text, sizeof(text), "%u", frameNumber);

    const int scale = std::max(height / 40, 2);
    const int margin = scale * 2;
    surface.FillRect(0, 0, margin * 2 + CTinyFont::TextWidth(text, scale), margin * 2 + 7 * scale, black);
    CTinyFont::DrawText(surface, text, margin, margin, scale, white);

    const int side = std::max(height / 8, 4);
    const int range = std::max(width - side, 1);
    // The box moves 8 pixels a frame and jumps back to the left edge: at width 320 and height 240
    // the range is 290, so frame 37 gives 296 % 290 = 6.
    const int x = static_cast<int>((frameNumber * 8u) % static_cast<UINT32>(range));
    const int y = height - side - std::max(height / 20, 1);
    surface.FillRect(x, y, side, side, black);
    surface.FillRect(x + 2, y + 2, side - 4, side - 4, surface.Encode(255, 0, 0));
}
