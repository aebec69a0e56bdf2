/*
 * Reads and writes single pixels in a caller's buffer, hiding bit depth and row order from the
 * drawing code. Attach checks the geometry once, and the pixel methods then rely on it. A colour
 * goes through Encode to become a raw value, which PutPixel and FillRect store; ReadRgb goes the
 * other way. The buffer and the palette are kept as plain pointers, so both must outlive the
 * surface's use of them.
 */
#include "DibSurface.h"

#include "mf/DibLayout.h"

#include <algorithm>

HRESULT CDibSurface::Attach(BYTE* pData, UINT64 cbData, UINT32 width, UINT32 height, UINT32 bitCount,
                            bool bTopDown, const CDibPalette* pPalette)
{
    // Cleared before the checks, so a failed Attach leaves the surface invalid instead of still
    // pointing at an earlier buffer.
    m_pData = nullptr;
    if (!pData || width == 0 || height == 0) return E_INVALIDARG;
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return E_INVALIDARG;
    if (bitCount == 8 && !pPalette) return E_INVALIDARG;
    UINT64 cbRow = DibRowBytes(bitCount, width);
    // The row size is kept in 32 bits, so a wider one is refused before the narrowing cast below.
    if (cbRow > 0xFFFFFFFFu || DibImageBytes(bitCount, width, height) > cbData) return E_INVALIDARG;

    m_pData = pData;
    m_width = width;
    m_height = height;
    m_bitCount = bitCount;
    m_cbRow = static_cast<UINT32>(cbRow);
    m_bTopDown = bTopDown;
    m_pPalette = pPalette;
    return S_OK;
}

UINT32 CDibSurface::Encode(BYTE r, BYTE g, BYTE b) const
{
    switch (m_bitCount)
    {
    case 8: return m_pPalette->Nearest(r, g, b);
    case 16: return (static_cast<UINT32>(r >> 3) << 10) | (static_cast<UINT32>(g >> 3) << 5) | (b >> 3);
    // 24 and 32 bits share 0x00RRGGBB; PutPixel stores the low byte first, which gives the blue,
    // green, red order in memory.
    default: return (static_cast<UINT32>(r) << 16) | (static_cast<UINT32>(g) << 8) | b;
    }
}

BYTE* CDibSurface::Row(UINT32 y) const
{
    // Bottom-up pictures store the last row first: with height 4, y = 0 is memory row 3. y is not
    // checked here, so callers must keep it below the height.
    UINT32 memoryRow = m_bTopDown ? y : m_height - 1 - y;
    return m_pData + static_cast<size_t>(memoryRow) * m_cbRow;
}

void CDibSurface::PutPixel(int x, int y, UINT32 value)
{
    // The signs are tested before the casts, as a negative coordinate would turn into a huge
    // unsigned one.
    if (!m_pData || x < 0 || y < 0 || static_cast<UINT32>(x) >= m_width || static_cast<UINT32>(y) >= m_height) return;
    BYTE* p = Row(static_cast<UINT32>(y)) + static_cast<size_t>(x) * (m_bitCount / 8);
    switch (m_bitCount)
    {
    case 8: p[0] = static_cast<BYTE>(value); break;
    case 16: p[0] = static_cast<BYTE>(value); p[1] = static_cast<BYTE>(value >> 8); break;
    case 24: p[0] = static_cast<BYTE>(value); p[1] = static_cast<BYTE>(value >> 8); p[2] = static_cast<BYTE>(value >> 16); break;
    default:
        p[0] = static_cast<BYTE>(value); p[1] = static_cast<BYTE>(value >> 8);
        p[2] = static_cast<BYTE>(value >> 16); p[3] = 0;
        break;
    }
}

void CDibSurface::ReadRgb(int x, int y, BYTE* pR, BYTE* pG, BYTE* pB) const
{
    *pR = *pG = *pB = 0;
    if (!m_pData || x < 0 || y < 0 || static_cast<UINT32>(x) >= m_width || static_cast<UINT32>(y) >= m_height) return;
    const BYTE* p = Row(static_cast<UINT32>(y)) + static_cast<size_t>(x) * (m_bitCount / 8);
    switch (m_bitCount)
    {
    case 8:
    {
        const RGBQUAD& entry = m_pPalette->Entries()[p[0]];
        *pR = entry.rgbRed; *pG = entry.rgbGreen; *pB = entry.rgbBlue;
        break;
    }
    case 16:
    {
        const UINT32 value = p[0] | (static_cast<UINT32>(p[1]) << 8);
        // 5 bits widened to 8, so that white stays white.
        auto widen = [](UINT32 five) { return static_cast<BYTE>((five << 3) | (five >> 2)); };
        *pR = widen((value >> 10) & 0x1F); *pG = widen((value >> 5) & 0x1F); *pB = widen(value & 0x1F);
        break;
    }
    default: *pB = p[0]; *pG = p[1]; *pR = p[2]; break;
    }
}

void CDibSurface::FillRect(int x, int y, int cx, int cy, UINT32 value)
{
    // Clips first, so the loops visit only visible pixels: x = -3 with cx = 10 fills columns 0 to
    // 6. A zero or negative size fills nothing.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + cx, static_cast<int>(m_width)), y1 = std::min(y + cy, static_cast<int>(m_height));
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col) PutPixel(col, row, value);
}
