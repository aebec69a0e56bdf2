#pragma once
// A view of DIB pixels that someone else owns: rows padded to 4 bytes,
// either row order. Coordinates are picture coordinates, (0,0) the top left.

#include "DibPalette.h"

#include <windows.h>

class CDibSurface
{
public:
    // Fails (E_INVALIDARG) when the buffer cannot hold the whole picture or the
    // bit depth is not 8, 16 (5-5-5), 24 or 32. The palette is needed for 8 bits.
    HRESULT Attach(BYTE* pData, UINT64 cbData, UINT32 width, UINT32 height, UINT32 bitCount, bool bTopDown,
                   const CDibPalette* pPalette);

    UINT32 Width() const { return m_width; }
    UINT32 Height() const { return m_height; }
    UINT32 BitCount() const { return m_bitCount; }
    bool IsValid() const { return m_pData != nullptr; }

    // The pixel value of a colour in this surface's format.
    UINT32 Encode(BYTE r, BYTE g, BYTE b) const;

    // The colour of a pixel inside the picture (black outside it).
    void ReadRgb(int x, int y, BYTE* pR, BYTE* pG, BYTE* pB) const;

    // Both clip to the picture.
    void PutPixel(int x, int y, UINT32 value);
    void FillRect(int x, int y, int cx, int cy, UINT32 value);

    BYTE* Row(UINT32 y) const;

private:
    BYTE* m_pData = nullptr;
    UINT32 m_width = 0;
    UINT32 m_height = 0;
    UINT32 m_bitCount = 0;
    UINT32 m_cbRow = 0;
    bool m_bTopDown = false;
    const CDibPalette* m_pPalette = nullptr;
};
