#pragma once
// Media types and samples as a host makes them.

#include "util/ComPtr.h"

#include <mfapi.h>
#include <mfidl.h>
#include <vector>

enum class RowOrder { BottomUp, TopDown };

struct VideoTypeDesc
{
    const GUID* pSubtype = &MFVideoFormat_RGB32;
    UINT32 width = 64;
    UINT32 height = 48;
    RowOrder order = RowOrder::BottomUp;
    bool bSampleSize = true;  // MF_MT_SAMPLE_SIZE with the DIB image size
};

UINT32 BitsPerPixel(const GUID& subtype);
UINT32 DibImageSize(const GUID& subtype, UINT32 width, UINT32 height);

// A complete uncompressed RGB type: frame size, stride, sample size, rate.
ComPtr<IMFMediaType> MakeVideoType(const VideoTypeDesc& desc);
ComPtr<IMFMediaType> MakeVideoType(const GUID& subtype, UINT32 width, UINT32 height,
                                   RowOrder order = RowOrder::BottomUp);

// A sample with one memory buffer of cb bytes holding the given bytes.
ComPtr<IMFSample> MakeSample(const std::vector<BYTE>& bytes, DWORD cbMax = 0);
ComPtr<IMFSample> MakeEmptySample(DWORD cbMax);

std::vector<BYTE> SampleBytes(IMFSample* pSample);
std::vector<BYTE> PatternBytes(size_t cb, BYTE seed);
// The same rows of cbRow bytes in the opposite order.
std::vector<BYTE> FlippedRows(const std::vector<BYTE>& image, size_t cbRow);
