/*
 * Draws the frame number and a box whose place depends on that number, so that both order and gaps
 * can be seen in the output. All sizes follow from the picture's height, with lower limits for
 * tiny pictures.
 */
#include "FramePainter.h"

#include <algorithm>

namespace
{
// 5 x 7 digits, one byte per row, bit 4 the leftmost pixel.
const BYTE kDigits[10][7] = {
    { 0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E }, { 0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E },
    { 0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F }, { 0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E },
    { 0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02 }, { 0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E },
    { 0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E }, { 0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08 },
    { 0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E }, { 0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C },
};

void DrawDigit(CDibSurface& surface, int digit, int left, int top, int scale, UINT32 value)
{
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (kDigits[digit][row] & (0x10 >> col))
                surface.FillRect(left + col * scale, top + row * scale, scale, scale, value);
}
}

void CFramePainter::Paint(UINT32 frameNumber, CDibSurface& surface)
{
    if (!surface.IsValid()) return;
    const int width = static_cast<int>(surface.Width());
    const int height = static_cast<int>(surface.Height());
    const UINT32 black = surface.Encode(0, 0, 0);
    const UINT32 white = surface.Encode(255, 255, 255);

    char text[12];
    int count = 0;
    UINT32 rest = frameNumber;
    // Digits come out lowest first: 120 is stored as 0, 2, 1 and drawn from the end. The do-while
    // gives 0 its one digit.
    do { text[count++] = static_cast<char>('0' + rest % 10); rest /= 10; } while (rest && count < 10);

    const int scale = std::max(height / 40, 2);
    const int margin = scale * 2;
    // A digit is 5 cells wide and advances by 6; the last gap is taken off again.
    surface.FillRect(0, 0, margin * 2 + count * 6 * scale - scale, margin * 2 + 7 * scale, black);
    for (int i = 0; i < count; ++i)
        DrawDigit(surface, text[count - 1 - i] - '0', margin + i * 6 * scale, margin, scale, white);

    const int side = std::max(height / 8, 4);
    const int range = std::max(width - side, 1);
    // At 320x240 the side is 30 and the range 290, so frame 40 gives 320 % 290 = 30. Unsigned
    // arithmetic keeps x from going negative when the product wraps.
    const int x = static_cast<int>((frameNumber * 8u) % static_cast<UINT32>(range));
    const int y = height - side - std::max(height / 20, 1);
    surface.FillRect(x, y, side, side, black);
    surface.FillRect(x + 2, y + 2, side - 4, side - 4, surface.Encode(255, 0, 0));
}
