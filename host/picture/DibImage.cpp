/*
 * Owns a frame's pixels and describes their layout; drawing goes through a surface that points
 * into this memory.
 */
#include "DibImage.h"

#include "mf/DibLayout.h"

#include <algorithm>

HRESULT CDibImage::Create(UINT32 width, UINT32 height, UINT32 bitCount, bool bTopDown)
{
    // Refusals come before any member changes, so the old picture survives them.
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return E_INVALIDARG;
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return E_INVALIDARG;
    m_width = width;
    m_height = height;
    m_bitCount = bitCount;
    m_bTopDown = bTopDown;
    m_cbRow = static_cast<UINT32>(DibRowBytes(bitCount, width));
    m_pixels.assign(static_cast<size_t>(DibImageBytes(bitCount, width, height)), 0);
    return S_OK;
}

// The view borrows the pixels and the palette; another Create can leave it pointing at freed
// memory.
CDibSurface CDibImage::Surface()
{
    CDibSurface surface;
    surface.Attach(m_pixels.data(), m_pixels.size(), m_width, m_height, m_bitCount, m_bTopDown, &m_palette);
    return surface;
}

void CDibImage::ReverseRowOrder()
{
    // Without this, a height of 0 would wrap to a huge bottom row.
    if (m_pixels.empty()) return;
    // Swaps rows from the outside in: of 5 rows, 0 and 4, then 1 and 3; the middle one stays.
    for (UINT32 top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(m_pixels.begin() + static_cast<size_t>(top) * m_cbRow,
                         m_pixels.begin() + static_cast<size_t>(top + 1) * m_cbRow,
                         m_pixels.begin() + static_cast<size_t>(bottom) * m_cbRow);
    m_bTopDown = !m_bTopDown;
}
