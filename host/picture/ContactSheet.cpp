/*
 * Collects thumbnails while frames stream and lays them out as one labelled picture at the end.
 * Begin fixes the tile step and thumbnail size and forgets earlier pictures; AddPicture then
 * stores a scaled copy for each frame the step selects; Render combines those copies with the list
 * of fates. Thumbnails are kept in a map by input index, so they may arrive in any order and some
 * may be missing. Render changes nothing in the object.
 */
#include "ContactSheet.h"

#include "DibConvert.h"
#include "TinyFont.h"

#include <algorithm>
#include <cstdio>

namespace
{
const int kGap = 6;
const int kLabelScale = 2;
// The extra 6 leaves 3 pixels above and below the text, matching the offset used when the label is
// drawn.
const int kLabelHeight = CTinyFont::kGlyphHeight * kLabelScale + 6;

struct FateStyle
{
    FrameFate fate;
    BYTE r, g, b;  // the label's band
};
const FateStyle kStyles[] = {
    { FrameFate::Passed, 80, 80, 80 },
    { FrameFate::Kept, 40, 110, 40 },
    { FrameFate::Repeated, 190, 140, 0 },
    { FrameFate::Dropped, 160, 30, 30 },
};

// A fate without an entry gets the first style, the grey one.
const FateStyle& StyleOf(FrameFate fate)
{
    for (const FateStyle& style : kStyles)
        if (style.fate == fate) return style;
    return kStyles[0];
}

// Draws both diagonals with 3x3 dots. Stepping along the longer side leaves no holes. The second
// dot mirrors the first: in a width of 128 the first pair starts at left and left + 125.
void DrawCross(CDibSurface& surface, int left, int top, int width, int height, UINT32 value)
{
    const int steps = std::max(width, height);
    for (int i = 0; i < steps; ++i)
    {
        const int x = left + i * width / steps;
        const int y = top + i * height / steps;
        surface.FillRect(x, y, 3, 3, value);
        surface.FillRect(left + width - 1 - (x - left) - 2, y, 3, 3, value);
    }
}

// The four bars lie inside the rectangle, so the border covers the picture's edge and not the gap
// around it.
void DrawFrameBorder(CDibSurface& surface, int left, int top, int width, int height, UINT32 value)
{
    const int t = 3;
    surface.FillRect(left, top, width, t, value);
    surface.FillRect(left, top + height - t, width, t, value);
    surface.FillRect(left, top, t, height, value);
    surface.FillRect(left + width - t, top, t, height, value);
}
}

void CContactSheet::Begin(UINT32 inputFrames, UINT32 every, UINT32 frameWidth, UINT32 frameHeight)
{
    m_inputFrames = inputFrames;
    // Rounded up so the limit holds: 130 frames give (130 + 59) / 60 = 3, hence 44 tiles. The
    // minimum of 1 keeps the step usable as a divisor.
    m_every = every ? every : std::max<UINT32>(1, (inputFrames + kMaxTiles - 1) / kMaxTiles);
    m_thumbWidth = std::min<UINT32>(frameWidth, 128);
    // Keeps the frame's proportions where it can: 1920x1080 becomes 128x72. Very flat frames still
    // get one row, and very tall ones are squeezed to 256.
    m_thumbHeight = static_cast<UINT32>(
        std::min<UINT64>(std::max<UINT64>(1, static_cast<UINT64>(m_thumbWidth) * frameHeight / frameWidth), 256));
    m_pictures.clear();
}

HRESULT CContactSheet::AddPicture(UINT32 inputIndex, const CDibImage& frame)
{
    // A frame the sheet does not show is no error, so callers can offer every frame.
    if (!Wants(inputIndex)) return S_OK;
    CDibImage thumb;
    HRESULT hr = thumb.Create(m_thumbWidth, m_thumbHeight, 24, true);
    if (FAILED(hr)) return hr;
    CDibSurface surface = thumb.Surface();
    CDibConvert::DrawScaled(frame, surface, 0, 0, static_cast<int>(m_thumbWidth), static_cast<int>(m_thumbHeight));
    // A later picture for the same input frame replaces the earlier one.
    m_pictures[inputIndex] = std::move(thumb);
    return S_OK;
}

HRESULT CContactSheet::Render(const std::vector<FrameFate>& fates, CDibImage* pSheet) const
{
    // Begin has not been called yet.
    if (!m_every || !m_thumbWidth) return E_UNEXPECTED;
    const UINT32 tiles = (m_inputFrames + m_every - 1) / m_every;
    const UINT32 columns = std::min(tiles, kColumns);
    // Rounded up: 44 tiles in 6 columns need 8 rows.
    const UINT32 rows = (tiles + columns - 1) / columns;
    char widest[32];
    // Measured with the highest frame number, so that narrow thumbnails still leave room for a
    // "repeated" label and 3 pixels on either side.
    std::snprintf(widest, sizeof(widest), "%u repeated", m_inputFrames);
    const int tileWidth = std::max(static_cast<int>(m_thumbWidth), CTinyFont::TextWidth(widest, kLabelScale) + 6);
    const int tileHeight = static_cast<int>(m_thumbHeight) + kLabelHeight;
    CDibImage sheet;
    // One gap precedes each column and row, and one more closes the sheet.
    HRESULT hr = sheet.Create(static_cast<UINT32>(kGap + static_cast<int>(columns) * (tileWidth + kGap)),
                              static_cast<UINT32>(kGap + static_cast<int>(rows) * (tileHeight + kGap)), 24, true);
    if (FAILED(hr)) return hr;
    CDibSurface surface = sheet.Surface();
    surface.FillRect(0, 0, static_cast<int>(sheet.Width()), static_cast<int>(sheet.Height()), surface.Encode(32, 32, 32));

    for (UINT32 tile = 0; tile < tiles; ++tile)
    {
        const UINT32 inputIndex = tile * m_every;
        // Frames beyond the end of the list count as dropped.
        const FrameFate fate = inputIndex < fates.size() ? fates[inputIndex] : FrameFate::Dropped;
        const int left = kGap + static_cast<int>(tile % columns) * (tileWidth + kGap);
        const int top = kGap + static_cast<int>(tile / columns) * (tileHeight + kGap);
        const int pictureWidth = static_cast<int>(m_thumbWidth);
        const int pictureHeight = static_cast<int>(m_thumbHeight);
        const FateStyle& style = StyleOf(fate);
        const UINT32 band = surface.Encode(style.r, style.g, style.b);

        auto picture = m_pictures.find(inputIndex);
        // A frame that was not dropped but has no stored picture is crossed out too, in the colour
        // of its own fate.
        if (fate != FrameFate::Dropped && picture != m_pictures.end())
            CDibConvert::DrawScaled(picture->second, surface, left, top, pictureWidth, pictureHeight);
        else
        {
            surface.FillRect(left, top, pictureWidth, pictureHeight, surface.Encode(70, 70, 70));
            DrawCross(surface, left, top, pictureWidth, pictureHeight, band);
        }
        // Drawn after the picture, which would otherwise cover it.
        if (fate == FrameFate::Repeated) DrawFrameBorder(surface, left, top, pictureWidth, pictureHeight, band);

        surface.FillRect(left, top + pictureHeight, tileWidth, kLabelHeight, band);
        char label[32];
        std::snprintf(label, sizeof(label), "%u %s", inputIndex + 1, CFrameFates::Name(fate));
        CTinyFont::DrawText(surface, label, left + 3, top + pictureHeight + 3, kLabelScale, surface.Encode(255, 255, 255));
    }
    *pSheet = std::move(sheet);
    return S_OK;
}
