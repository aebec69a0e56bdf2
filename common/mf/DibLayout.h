#pragma once
// Sizes of device-independent bitmaps: rows padded to a multiple of 4 bytes.

#include <windows.h>

// Bytes of one row for b bits per pixel and width w. Computed in 64 bits so
// that no width can wrap it; callers refuse what does not fit 32 bits.
inline UINT64 DibRowBytes(UINT32 bitCount, UINT32 width)
{
    return ((static_cast<UINT64>(bitCount) * width + 31) >> 3) & ~static_cast<UINT64>(3);
}

inline UINT64 DibImageBytes(UINT32 bitCount, UINT32 width, UINT32 height)
{
    return DibRowBytes(bitCount, width) * height;
}
