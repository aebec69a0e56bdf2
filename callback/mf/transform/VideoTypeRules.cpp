#include "transform/VideoTypeRules.h"

#include "diagnostics/Trace.h"
#include "diagnostics/TraceFailure.h"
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
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, value > 0xFFFFFFFFull);
    *pOut = static_cast<UINT32>(value);
    return S_OK;
}

// The frame description gives the application signed 32-bit values, and a
// frame of no rows or no columns carries nothing.
const UINT32 kMaxDimension = 0x7FFFFFFF;

HRESULT ReadFrameDimensions(IMFMediaType* pmt, UINT32* pWidth, UINT32* pHeight)
{
    RETURN_IF_FAILED(VideoType(pmt).GetFrameDimensions(pWidth, pHeight));
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE,
                 *pWidth == 0 || *pHeight == 0 || *pWidth > kMaxDimension || *pHeight > kMaxDimension);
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
    RETURN_IF_FAILED(pmt->GetGUID(MF_MT_MAJOR_TYPE, &guid));
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, guid != MFMediaType_Video);

    RETURN_IF_FAILED(pmt->GetGUID(MF_MT_SUBTYPE, &guid));
    return IsSupportedSubtype(guid) ? S_OK : MF_E_INVALIDMEDIATYPE;
}

HRESULT CheckTransform(IMFMediaType* pInput, IMFMediaType* pOutput, BOOL* pbFlip)
{
    Trace("CCallback::CheckTransform");

    RETURN_IF_FAILED(CheckSupportedType(pInput));

    VideoType input(pInput), output(pOutput);
    GUID inMajor, inSub, outMajor, outSub;
    RETURN_IF_FAILED(input.GetMajorType(&inMajor));
    RETURN_IF_FAILED(input.GetSubType(&inSub));
    RETURN_IF_FAILED(output.GetMajorType(&outMajor));
    RETURN_IF_FAILED(output.GetSubType(&outSub));
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, inMajor != outMajor || inSub != outSub);

    UINT32 inWidth, inHeight, outWidth, outHeight;
    RETURN_IF_FAILED(input.GetFrameDimensions(&inWidth, &inHeight));
    RETURN_IF_FAILED(output.GetFrameDimensions(&outWidth, &outHeight));
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, inWidth != outWidth || inHeight != outHeight);

    CFormatDescription inDescription, outDescription;
    RETURN_IF_FAILED(inDescription.Init(pInput));
    RETURN_IF_FAILED(outDescription.Init(pOutput));

    const GUID inFormat = EffectiveFormatType(pInput, inDescription);
    const GUID outFormat = EffectiveFormatType(pOutput, outDescription);
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, inFormat != outFormat);

    const bool bVideoInfo2 = inFormat == FORMAT_VideoInfo2;
    const UINT32 cbInBlock = inDescription.BlockLength(bVideoInfo2);
    const UINT32 cbOutBlock = outDescription.BlockLength(bVideoInfo2);
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, cbInBlock != cbOutBlock);

    BITMAPINFOHEADER inHeader, outHeader;
    RETURN_IF_FAILED(inDescription.GetBitmapHeader(bVideoInfo2, &inHeader));
    RETURN_IF_FAILED(outDescription.GetBitmapHeader(bVideoInfo2, &outHeader));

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
    RETURN_IF_FAILED(ReadFrameDimensions(pmt, &width, &height));

    CFormatDescription description;
    RETURN_IF_FAILED(description.Init(pmt));
    BITMAPINFOHEADER bmi;
    RETURN_IF_FAILED(description.GetBitmapHeader(&bmi));

    InputFormat format;
    format.wBitCount = bmi.biBitCount;
    RETURN_IF_FAILED(ToUInt32(DibImageBytes(format.wBitCount, width, height), &format.cbFrame));
    RETURN_IF_FAILED(ToUInt32(DibRowBytes(format.wBitCount, width), &format.cbRow));

    format.cbImage = ImageBytes(pmt, bmi, format.cbFrame);

    // A working buffer smaller than the frame could never carry one; one of
    // 2 GB or more cannot be had in this process, and the platform's memory
    // buffer of such a size does not hold what its maximum length claims.
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, format.cbImage < format.cbFrame || format.cbImage > kMaxDimension);

    *pFormat = format;
    return S_OK;
}

HRESULT DeriveOutputFormat(IMFMediaType* pmt, OutputFormat* pFormat)
{
    UINT32 width, height;
    RETURN_IF_FAILED(ReadFrameDimensions(pmt, &width, &height));

    CFormatDescription description;
    RETURN_IF_FAILED(description.Init(pmt));
    BITMAPINFOHEADER bmi;
    RETURN_IF_FAILED(description.GetBitmapHeader(&bmi));

    OutputFormat format;
    format.nWidth = width;
    format.nHeight = static_cast<INT32>(height);
    format.nBitCount = bmi.biBitCount;
    format.bTopDown = bmi.biHeight < 0;
    RETURN_IF_FAILED(ToUInt32(DibImageBytes(format.nBitCount, width, height), &format.cbImage));

    // The application is told the sample size as a signed 32-bit value.
    format.cbSample = ImageBytes(pmt, bmi, format.cbImage);
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, format.cbSample == 0 || format.cbSample > kMaxDimension);

    *pFormat = format;
    return S_OK;
}

// Every length that a copy, the flip or the call-out uses, against the
// working buffer of input.cbImage bytes; the last-frame block is cbSample bytes
// and the host's output buffer is sized like the working one.
bool FormatsFit(const InputFormat& input, const OutputFormat& output)
{
    const UINT64 cbWork = input.cbImage;
    return static_cast<UINT64>(input.cbFrame) <= cbWork && static_cast<UINT64>(output.cbSample) <= cbWork
           && static_cast<UINT64>(output.cbImage) <= cbWork;
}
