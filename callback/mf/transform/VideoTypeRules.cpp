#include "transform/VideoTypeRules.h"

#include "diagnostics/Trace.h"
#include "mf/DibLayout.h"
#include "mf/FormatDescription.h"
#include "mf/MediaType.h"

#include <mfapi.h>
#include <uuids.h>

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

// The frame description gives the application signed 32-bit values, and a
// frame of no rows or no columns carries nothing.
const UINT32 kMaxDimension = 0x7FFFFFFF;

HRESULT ReadFrameDimensions(IMFMediaType* pmt, UINT32* pWidth, UINT32* pHeight)
{
    HRESULT hr = VideoType(pmt).GetFrameDimensions(pWidth, pHeight);
    if (FAILED(hr)) return hr;
    if (*pWidth == 0 || *pHeight == 0 || *pWidth > kMaxDimension || *pHeight > kMaxDimension)
        return MF_E_INVALIDMEDIATYPE;
    return S_OK;
}

// Bytes of one image: MF_MT_SAMPLE_SIZE when set and not 0, else the header's
// biSizeImage when not 0, else the DIB image size. Input and output alike.
UINT32 ImageBytes(IMFMediaType* pmt, const BITMAPINFOHEADER& bmi, UINT32 cbDib)
{
    UINT32 cbSampleSize = 0;
    if (SUCCEEDED(pmt->GetUINT32(MF_MT_SAMPLE_SIZE, &cbSampleSize)) && cbSampleSize != 0) return cbSampleSize;
    if (bmi.biSizeImage != 0) return bmi.biSizeImage;
    return cbDib;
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

bool HasFrameSize(IMFMediaType* pmt)
{
    UINT64 frameSize = 0;
    return SUCCEEDED(pmt->GetUINT64(MF_MT_FRAME_SIZE, &frameSize));
}

HRESULT DeriveInputFormat(IMFMediaType* pmt, InputFormat* pFormat)
{
    UINT32 width, height;
    HRESULT hr = ReadFrameDimensions(pmt, &width, &height);
    if (FAILED(hr)) return hr;

    CFormatDescription description;
    if (FAILED(hr = description.Init(pmt))) return hr;
    BITMAPINFOHEADER bmi;
    if (FAILED(hr = description.GetBitmapHeader(&bmi))) return hr;

    InputFormat format;
    format.wBitCount = bmi.biBitCount;
    if (FAILED(hr = ToUInt32(DibImageBytes(format.wBitCount, width, height), &format.cbFrame))) return hr;

    format.cbImage = ImageBytes(pmt, bmi, format.cbFrame);

    // A working buffer smaller than the frame could never carry one.
    if (format.cbImage < format.cbFrame) return MF_E_INVALIDMEDIATYPE;

    *pFormat = format;
    return S_OK;
}

HRESULT DeriveOutputFormat(IMFMediaType* pmt, OutputFormat* pFormat)
{
    UINT32 width, height;
    HRESULT hr = ReadFrameDimensions(pmt, &width, &height);
    if (FAILED(hr)) return hr;

    CFormatDescription description;
    if (FAILED(hr = description.Init(pmt))) return hr;
    BITMAPINFOHEADER bmi;
    if (FAILED(hr = description.GetBitmapHeader(&bmi))) return hr;

    OutputFormat format;
    format.nWidth = width;
    format.nHeight = static_cast<INT32>(height);
    format.nBitCount = bmi.biBitCount;
    format.bTopDown = bmi.biHeight < 0;
    if (FAILED(hr = ToUInt32(DibImageBytes(format.nBitCount, width, height), &format.cbImage))) return hr;

    // The application is told the sample size as a signed 32-bit value.
    format.cbSample = ImageBytes(pmt, bmi, format.cbImage);
    if (format.cbSample == 0 || format.cbSample > kMaxDimension) return MF_E_INVALIDMEDIATYPE;

    *pFormat = format;
    return S_OK;
}

// Every length that a copy, the flip or the call-out uses, against the
// working buffer of m_cbInImage bytes; the last-frame block is cbSample bytes
// and the host's output buffer is sized like the working one.
bool FormatsFit(const InputFormat& input, const OutputFormat& output)
{
    const UINT64 cbWork = input.cbImage;
    return static_cast<UINT64>(input.cbFrame) <= cbWork && static_cast<UINT64>(output.cbSample) <= cbWork
           && static_cast<UINT64>(output.cbImage) <= cbWork;
}
