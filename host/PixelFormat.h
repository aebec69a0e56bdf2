#pragma once
// The uncompressed RGB formats the host streams, by name and by bit depth.

#include <windows.h>
#include <mfapi.h>

struct PixelFormat
{
    const char* pszName;     // command-line name
    const GUID* pSubtype;    // Media Foundation subtype
    UINT32 bitCount;         // bits per pixel of one DIB pixel
};

// Null when the name or bit depth is not one the host streams.
const PixelFormat* FindPixelFormatByName(const char* pszName);
const PixelFormat* FindPixelFormatByBitCount(UINT32 bitCount);
const PixelFormat* FindPixelFormatBySubtype(REFGUID subtype);
