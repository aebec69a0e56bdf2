/*
 * Describes the frames of a source as a Media Foundation video type. CreateFrameMediaType makes an
 * empty type, gives it major type and subtype, and leaves the rest to SetFrameAttributes. Each
 * step runs only while hr is a success, so the caller gets the first failure, and *ppType is
 * written only after everything worked.
 */
#include "FrameMediaType.h"

#include "mf/DibLayout.h"
#include "util/ComPtr.h"

#include <mfapi.h>

HRESULT SetFrameAttributes(IMFMediaType* pType, const CFrameSource& source)
{
    const PixelFormat& format = source.Format();
    const UINT32 cbRow = static_cast<UINT32>(DibRowBytes(format.bitCount, source.Width()));
    const UINT32 cbImage = static_cast<UINT32>(DibImageBytes(format.bitCount, source.Width(), source.Height()));
    // A negative stride says the first row in memory is the bottom row.
    const INT32 stride = source.IsTopDown() ? static_cast<INT32>(cbRow) : -static_cast<INT32>(cbRow);
    HRESULT hr = MFSetAttributeSize(pType, MF_MT_FRAME_SIZE, source.Width(), source.Height());
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(pType, MF_MT_FRAME_RATE, 30, 1);
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(pType, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    // The attribute is unsigned, so a negative stride goes in as its two's complement bits: -1280
    // is stored as 0xFFFFFB00.
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(stride));
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_SAMPLE_SIZE, cbImage);
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    // Only 8-bit pixels are indices that need a colour table; the blob is always the whole table
    // of kSize entries.
    if (SUCCEEDED(hr) && format.bitCount == 8)
        hr = pType->SetBlob(MF_MT_PALETTE, reinterpret_cast<const UINT8*>(source.Palette().Entries()),
                            CDibPalette::kSize * sizeof(RGBQUAD));
    return hr;
}

HRESULT CreateFrameMediaType(const CFrameSource& source, IMFMediaType** ppType)
{
    ComPtr<IMFMediaType> pType;
    HRESULT hr = MFCreateMediaType(pType.put());
    if (SUCCEEDED(hr)) hr = pType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = pType->SetGUID(MF_MT_SUBTYPE, *source.Format().pSubtype);
    if (SUCCEEDED(hr)) hr = SetFrameAttributes(pType.Get(), source);
    if (FAILED(hr)) return hr;
    *ppType = pType.Detach();
    return S_OK;
}
