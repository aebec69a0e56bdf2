/*
 * Copies pictures pixel by pixel through RGB, so source and target may differ in depth, row order
 * and size. The 24-bit conversion is simply a scaled draw at the original size.
 */
#include "DibConvert.h"

HRESULT CDibConvert::ToRgb24TopDown(const CDibImage& image, CDibImage* pCopy)
{
    CDibImage copy;
    HRESULT hr = copy.Create(image.Width(), image.Height(), 24, true);
    if (FAILED(hr)) return hr;
    CDibSurface target = copy.Surface();
    // At equal sizes each pixel maps to itself. Working in a local copy leaves *pCopy alone on
    // failure.
    DrawScaled(image, target, 0, 0, static_cast<int>(image.Width()), static_cast<int>(image.Height()));
    *pCopy = std::move(copy);
    return S_OK;
}

void CDibConvert::DrawScaled(const CDibImage& image, CDibSurface& target, int left, int top, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    // Reading only: the view never writes into the image.
    CDibImage& source = const_cast<CDibImage&>(image);
    const CDibSurface view = source.Surface();
    if (!view.IsValid() || !target.IsValid()) return;
    for (int y = 0; y < height; ++y)
    {
        // Rounds down, so the index stays inside the image: from 100 rows to 40, row 39 reads row
        // 97.
        const int sy = static_cast<int>(static_cast<UINT64>(y) * image.Height() / static_cast<UINT32>(height));
        for (int x = 0; x < width; ++x)
        {
            const int sx = static_cast<int>(static_cast<UINT64>(x) * image.Width() / static_cast<UINT32>(width));
            BYTE r, g, b;
            view.ReadRgb(sx, sy, &r, &g, &b);
            target.PutPixel(left + x, top + y, target.Encode(r, g, b));
        }
    }
}
