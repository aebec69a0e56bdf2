#include "transform/VideoTypeRules.h"

#include "diagnostics/Trace.h"
#include "mf/DibLayout.h"
#include "mf/FormatDescription.h"
#include "mf/MediaType.h"

#include <mfapi.h>
#include <uuids.h>
#include <cstdlib>

using MediaFoundationSamples::VideoType;

const GUID* const g_SupportedSubtypes[4] = {
    &MFVideoFormat_RGB32,
    &MFVideoFormat_RGB24,
    &MFVideoFormat_RGB8,
    &MFVideoFormat_RGB555,
};

namespace
{
bool IsSupportedSubtype(const GUID& subtype)
{
    for (const GUID* pSubtype : g_SupportedSubtypes)
        if (*pSubtype == subtype) return true;
    return false;
}

// The type's MF_MT_AM_FORMAT_TYPE when it has one, else the description's.
GUID EffectiveFormatType(IMFMediaType* pmt, const CFormatDescription& description)
{
    GUID formatType = GUID_NULL;
    if (SUCCEEDED(pmt->GetGUID(MF_MT_AM_FORMAT_TYPE, &formatType))) return formatType;
    return description.FormatType();
}

HRESULT ToUInt32(UINT64 value, UINT32* pOut)
{
    if (value > 0xFFFFFFFFull) return MF_E_INVALIDMEDIATYPE;
    *pOut = static_cast<UINT32>(value);
    return S_OK;
}
}

HRESULT CheckSupportedType(IMFMediaType* pmt)
{
    GUID guid = GUID_NULL;
    HRESULT hr = pmt->GetGUID(MF_MT_MAJOR_TYPE, &guid);
    if (FAILED(hr)) return hr;
    if (guid != MFMediaType_Video) return MF_E_INVALIDMEDIATYPE;

    hr = pmt->GetGUID(MF_MT_SUBTYPE, &guid);
    if (FAILED(hr)) return hr;
    return IsSupportedSubtype(guid) ? S_OK : MF_E_INVALIDMEDIATYPE;
}

HRESULT CheckTransform(IMFMediaType* pInput, IMFMediaType* pOutput, BOOL* pbFlip)
{
    Trace("CCallback::CheckTransform");

    HRESULT hr = CheckSupportedType(pInput);
    if (FAILED(hr)) return hr;

    VideoType input(pInput), output(pOutput);
    GUID inMajor, inSub, outMajor, outSub;
    if (FAILED(hr = input.GetMajorType(&inMajor))) return hr;
    if (FAILED(hr = input.GetSubType(&inSub))) return hr;
    if (FAILED(hr = output.GetMajorType(&outMajor))) return hr;
    if (FAILED(hr = output.GetSubType(&outSub))) return hr;
    if (inMajor != outMajor || inSub != outSub) return E_FAIL;

    UINT32 inWidth, inHeight, outWidth, outHeight;
    if (FAILED(hr = input.GetFrameDimensions(&inWidth, &inHeight))) return hr;
    if (FAILED(hr = output.GetFrameDimensions(&outWidth, &outHeight))) return hr;
    if (inWidth != outWidth || inHeight != outHeight) return E_FAIL;

    CFormatDescription inDescription, outDescription;
    if (FAILED(hr = inDescription.Init(pInput))) return hr;
    if (FAILED(hr = outDescription.Init(pOutput))) return hr;

    const GUID inFormat = EffectiveFormatType(pInput, inDescription);
    if (inFormat != EffectiveFormatType(pOutput, outDescription)) return E_FAIL;

    const bool bVideoInfo2 = inFormat == FORMAT_VideoInfo2;
    if (inDescription.BlockLength(bVideoInfo2) != outDescription.BlockLength(bVideoInfo2)) return E_FAIL;

    BITMAPINFOHEADER inHeader, outHeader;
    if (FAILED(hr = inDescription.GetBitmapHeader(bVideoInfo2, &inHeader))) return hr;
    if (FAILED(hr = outDescription.GetBitmapHeader(bVideoInfo2, &outHeader))) return hr;

    // Only the row order may differ; the callback stage flips it.
    *pbFlip = inHeader.biHeight != outHeader.biHeight;
    return S_OK;
}

HRESULT DeriveInputFormat(IMFMediaType* pmt, InputFormat* pFormat)
{
    VideoType type(pmt);
    UINT32 width, height;
    HRESULT hr = type.GetFrameDimensions(&width, &height);
    if (FAILED(hr)) return hr;

    CFormatDescription description;
    if (FAILED(hr = description.Init(pmt))) return hr;
    BITMAPINFOHEADER bmi;
    if (FAILED(hr = description.GetBitmapHeader(&bmi))) return hr;

    InputFormat format;
    format.wBitCount = bmi.biBitCount;
    if (FAILED(hr = ToUInt32(DibImageBytes(format.wBitCount, width, height), &format.cbFrame))) return hr;
    if (FAILED(hr = ToUInt32(DibRowBytes(format.wBitCount, width), &format.cbRow))) return hr;

    UINT32 cbSampleSize = 0;
    if (SUCCEEDED(pmt->GetUINT32(MF_MT_SAMPLE_SIZE, &cbSampleSize)) && cbSampleSize != 0)
        format.cbImage = cbSampleSize;
    else if (bmi.biSizeImage != 0)
        format.cbImage = bmi.biSizeImage;
    else
        format.cbImage = format.cbFrame;

    // A working buffer smaller than the frame could never carry one.
    if (format.cbImage < format.cbFrame) return MF_E_INVALIDMEDIATYPE;

    *pFormat = format;
    return S_OK;
}

HRESULT DeriveOutputFormat(IMFMediaType* pmt, OutputFormat* pFormat)
{
    OutputFormat format;
    HRESULT hr = pmt->GetUINT32(MF_MT_SAMPLE_SIZE, &format.cbSample);
    if (FAILED(hr)) return hr;
    if (format.cbSample == 0) return MF_E_INVALIDMEDIATYPE;

    UINT32 width, height;
    if (FAILED(hr = VideoType(pmt).GetFrameDimensions(&width, &height))) return hr;
    format.nWidth = width;
    format.nHeight = static_cast<INT32>(height);

    CFormatDescription description;
    if (FAILED(hr = description.Init(pmt))) return hr;
    BITMAPINFOHEADER bmi;
    if (FAILED(hr = description.GetBitmapHeader(&bmi))) return hr;
    format.nBitCount = bmi.biBitCount;
    format.bTopDown = bmi.biHeight < 0;

    const UINT64 rows = static_cast<UINT64>(std::llabs(static_cast<long long>(format.nHeight)));
    if (FAILED(hr = ToUInt32(DibRowBytes(format.nBitCount, format.nWidth) * rows, &format.cbImage))) return hr;

    *pFormat = format;
    return S_OK;
}

bool FormatsFit(const InputFormat& input, const OutputFormat& output)
{
    return output.cbSample <= input.cbImage && output.cbImage <= input.cbImage;
}
