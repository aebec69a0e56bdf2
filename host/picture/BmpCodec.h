#pragma once
// Reads and writes uncompressed BMP files (BI_RGB; 8, 16 (5-5-5), 24 and 32
// bits; either row order). Reading trusts nothing in the file.

#include "DibImage.h"

#include <windows.h>

#include <string>
#include <vector>

class CBmpCodec
{
public:
    // On failure pError says why, in words for the user.
    static HRESULT Decode(const BYTE* pData, size_t cbData, CDibImage* pImage, std::string* pError);
    static void Encode(const CDibImage& image, std::vector<BYTE>* pFile);

    static HRESULT ReadFile(const std::string& path, CDibImage* pImage, std::string* pError);
    static HRESULT WriteFile(const std::string& path, const CDibImage& image, std::string* pError);
};
