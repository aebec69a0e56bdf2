#pragma once
// Writes PNG files through the platform's imaging component (WIC).

#include "DibImage.h"

#include <windows.h>

#include <string>

class CPngCodec
{
public:
    // Any of the host's formats; written as 24-bit RGB. COM must be
    // initialised on the calling thread (or the process must have an MTA).
    // On failure pError says why, in words for the user.
    static HRESULT WriteFile(const std::string& path, const CDibImage& image, std::string* pError);
};
