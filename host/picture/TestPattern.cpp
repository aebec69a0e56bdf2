/*
 * Draws a picture that depends only on the frame index and the surface size, so the same index
 * gives the same pixels again. The bars fill the upper two thirds and the ramp the rest; the
 * square goes last, over both.
 */
#include "TestPattern.h"

#include <algorithm>

namespace
{
// 0..range..0 as position goes up: a value that bounces between the ends.
int Bounce(UINT32 position, int range)
{
    if (range <= 0) return 0;
    // One trip up and back: with range 10 the period is 20, and position 13 gives 20 - 13 = 7.
    UINT32 period = 2u * static_cast<UINT32>(range);
    int phase = static_cast<int>(position % period);
    return phase <= range ? phase : static_cast<int>(period) - phase;
}
}

void CTestPattern::Render(UINT32 frameIndex, CDibSurface& surface)
{
    static const BYTE kBars[8][3] = { { 255, 255, 255 }, { 255, 255, 0 }, { 0, 255, 255 }, { 0, 255, 0 },
                                      { 255, 0, 255 },   { 255, 0, 0 },   { 0, 0, 255 },   { 0, 0, 0 } };
    const int width = static_cast<int>(surface.Width());
    const int height = static_cast<int>(surface.Height());
    const int barsHeight = height * 2 / 3;

    for (int bar = 0; bar < 8; ++bar)
    {
        // Computing both edges from the full width leaves no gaps between bars when the width is
        // not a multiple of 8.
        int x0 = width * bar / 8, x1 = width * (bar + 1) / 8;
        surface.FillRect(x0, 0, x1 - x0, barsHeight, surface.Encode(kBars[bar][0], kBars[bar][1], kBars[bar][2]));
    }
    for (int x = 0; x < width; ++x)
    {
        // The cast to BYTE wraps the ramp, which shifts by 4 pixels a frame: at width 320 and
        // frame 10, column 0 gets 40 * 256 / 320 = 32 and column 280 starts again at 0.
        BYTE level = static_cast<BYTE>((x + static_cast<int>(frameIndex % 256u) * 4) * 256 / std::max(width, 1));
        surface.FillRect(x, barsHeight, 1, height - barsHeight, surface.Encode(level, level, level));
    }

    const int side = std::max(std::min(width, height) / 6, 1);
    int x = Bounce(frameIndex * 5u, width - side);
    int y = Bounce(frameIndex * 3u, height - side);
    surface.FillRect(x, y, side, side, surface.Encode(255, 128, 0));
}
