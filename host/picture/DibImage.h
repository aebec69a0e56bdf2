#pragma once
// One frame as a device-independent bitmap that the host owns: pixels with
// rows padded to 4 bytes in either row order, and a colour table for 8 bits.

#include "DibPalette.h"
#include "DibSurface.h"

#include <windows.h>

#include <vector>

class CDibImage
{
public:
    // Largest width or height the host handles; keeps every size in 32 bits.
    static constexpr UINT32 kMaxDimension = 16384;

    // Allocates a zeroed picture; E_INVALIDARG for a size or depth it refuses.
    HRESULT Create(UINT32 width, UINT32 height, UINT32 bitCount, bool bTopDown);

    UINT32 Width() const { return m_width; }
    UINT32 Height() const { return m_height; }
    UINT32 BitCount() const { return m_bitCount; }
    bool IsTopDown() const { return m_bTopDown; }
    UINT32 RowBytes() const { return m_cbRow; }
    UINT32 ImageBytes() const { return static_cast<UINT32>(m_pixels.size()); }
    BYTE* Data() { return m_pixels.data(); }
    const BYTE* Data() const { return m_pixels.data(); }

    CDibPalette& Palette() { return m_palette; }
    const CDibPalette& Palette() const { return m_palette; }

    // A drawing view of the pixels; valid while the image lives unchanged.
    CDibSurface Surface();

    // The same picture with the rows stored in the opposite order.
    void ReverseRowOrder();

private:
    UINT32 m_width = 0;
    UINT32 m_height = 0;
    UINT32 m_bitCount = 0;
    UINT32 m_cbRow = 0;
    bool m_bTopDown = false;
    std::vector<BYTE> m_pixels;
    CDibPalette m_palette;
};
