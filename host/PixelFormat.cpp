/*
 * Searches one constant table by name, bit depth or subtype. Results point into that table, so
 * they stay valid for the whole run and must not be freed.
 */
#include "PixelFormat.h"

#include <cstring>

namespace
{
// Each depth occurs once, which keeps the lookup by bit count unambiguous: 16 gives rgb555. Names
// are compared case-sensitively.
const PixelFormat kFormats[] = {
    { "rgb32", &MFVideoFormat_RGB32, 32 },
    { "rgb24", &MFVideoFormat_RGB24, 24 },
    { "rgb8", &MFVideoFormat_RGB8, 8 },
    { "rgb555", &MFVideoFormat_RGB555, 16 },
};
}

const PixelFormat* FindPixelFormatByName(const char* pszName)
{
    for (const PixelFormat& format : kFormats)
        if (std::strcmp(format.pszName, pszName) == 0) return &format;
    return nullptr;
}

const PixelFormat* FindPixelFormatByBitCount(UINT32 bitCount)
{
    for (const PixelFormat& format : kFormats)
        if (format.bitCount == bitCount) return &format;
    return nullptr;
}

const PixelFormat* FindPixelFormatBySubtype(REFGUID subtype)
{
    for (const PixelFormat& format : kFormats)
        if (*format.pSubtype == subtype) return &format;
    return nullptr;
}
