/*
 * Swaps rows in pairs from the outside in through one heap-allocated row, once the whole image is
 * known to lie within cbImage.
 */
#include "callback/FlipVertical.h"

#include "mf/DibLayout.h"

#include <cstdlib>
#include <cstring>
#include <mferror.h>
#include <memory>
#include <new>

HRESULT FlipVertical(UINT32 width, INT32 height, UINT32 bitCount, BYTE* pImage, DWORD cbImage)
{
    if (!pImage) return E_POINTER;

    const UINT64 rowBytes = DibRowBytes(bitCount, width);
    // Widened first: the lowest INT32 has no positive counterpart in 32 bits.
    const UINT64 rows = static_cast<UINT64>(std::llabs(static_cast<long long>(height)));
    // Divided, not multiplied: a row of gigabytes times two billion rows
    // wraps 64 bits.
    if (rows != 0 && rowBytes > cbImage / rows) return MF_E_BUFFERTOOSMALL;
    // Also keeps rows - 1 below from wrapping at height 0.
    if (rows < 2 || rowBytes == 0) return S_OK;

    const size_t cbRow = static_cast<size_t>(rowBytes);
    std::unique_ptr<BYTE[]> scratch(new (std::nothrow) BYTE[cbRow]);
    if (!scratch) return E_OUTOFMEMORY;

    BYTE* pTop = pImage;
    BYTE* pBottom = pImage + (rows - 1) * cbRow;
    // Five rows: 0 swaps with 4, 1 with 3, and row 2 stays.
    for (; pTop < pBottom; pTop += cbRow, pBottom -= cbRow)
    {
        std::memcpy(scratch.get(), pTop, cbRow);
        std::memcpy(pTop, pBottom, cbRow);
        std::memcpy(pBottom, scratch.get(), cbRow);
    }
    return S_OK;
}
