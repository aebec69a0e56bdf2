/*
 * Turns a Media Foundation video type into an AM_MEDIA_TYPE. Requests go to the platform's own
 * function, except that on an old Wine those asking for GUID_NULL go to a local converter, which
 * knows the RGB subtypes in a small table. The Wine check runs once and its answer is kept. A
 * successful local conversion hands the caller a format block that FreeAMMediaType can give back.
 */
#include "platform/MFPlatform.h"

#include <mfapi.h>
#include <uuids.h>
#include <amvideo.h>
#include <cstdlib>
#include <cstring>

namespace Platform
{
namespace
{
struct RgbSubtype
{
    const GUID* pSubtype;
    WORD wBitCount;
};

const RgbSubtype kRgbSubtypes[] = {
    { &MFVideoFormat_RGB32, 32 },
    { &MFVideoFormat_RGB24, 24 },
    { &MFVideoFormat_RGB8, 8 },
    { &MFVideoFormat_RGB555, 16 },
};

bool DetectWineBefore9()
{
    HMODULE hNtdll = GetModuleHandleA("ntdll.dll");
    if (!hNtdll) return false;
    using WineGetVersionFn = const char*(__cdecl*)();
    auto pfn = reinterpret_cast<WineGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(hNtdll, "wine_get_version")));
    if (!pfn) return false;
    const char* version = pfn();
    // atoi stops at the first character that is not a digit: "8.21" gives 8 and counts as old,
    // "10.0" gives 10 and does not. Text without a leading number gives 0, so it counts as old
    // too.
    return version && std::atoi(version) < 9;
}
}

bool IsWineBefore9()
{
    static const bool s_bWineBefore9 = DetectWineBefore9();
    return s_bWineBefore9;
}

// The pointers are cleared as they are freed, so a second call on the same struct does nothing.
void FreeAMMediaType(AM_MEDIA_TYPE* pAMType)
{
    if (pAMType->pbFormat) CoTaskMemFree(pAMType->pbFormat);
    pAMType->pbFormat = nullptr;
    pAMType->cbFormat = 0;
    if (pAMType->pUnk) pAMType->pUnk->Release();
    pAMType->pUnk = nullptr;
}

HRESULT ConvertRgbTypeToVideoInfo(IMFMediaType* pType, AM_MEDIA_TYPE* pAMType)
{
    if (!pType || !pAMType) return E_POINTER;

    GUID major = GUID_NULL, subtype = GUID_NULL;
    HRESULT hr = pType->GetGUID(MF_MT_MAJOR_TYPE, &major);
    if (FAILED(hr)) return hr;
    hr = pType->GetGUID(MF_MT_SUBTYPE, &subtype);
    if (FAILED(hr)) return hr;
    if (major != MFMediaType_Video) return MF_E_INVALIDMEDIATYPE;

    WORD wBitCount = 0;
    for (const RgbSubtype& entry : kRgbSubtypes)
        if (*entry.pSubtype == subtype) wBitCount = entry.wBitCount;
    if (wBitCount == 0) return MF_E_INVALIDMEDIATYPE;

    UINT64 frameSize = 0;
    hr = pType->GetUINT64(MF_MT_FRAME_SIZE, &frameSize);
    if (FAILED(hr)) return hr;
    // The frame size packs the width into the high 32 bits and the height into the low 32.
    const UINT32 width = static_cast<UINT32>(frameSize >> 32);
    const UINT32 height = static_cast<UINT32>(frameSize);

    // A positive default stride means top row first, which a DIB says with a
    // negative height.
    UINT32 strideBits = 0;
    // A type without a stride attribute is taken as bottom-up, like one with a negative stride.
    const bool bTopDown = SUCCEEDED(pType->GetUINT32(MF_MT_DEFAULT_STRIDE, &strideBits))
                          && static_cast<INT32>(strideBits) > 0;

    auto* pVih = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
    if (!pVih) return E_OUTOFMEMORY;
    std::memset(pVih, 0, sizeof(*pVih));

    // Rows are padded to a multiple of 4 bytes. For 24 bits and width 5: 120 + 31 = 151, shifted
    // to 18, masked to 16, which holds the 15 bytes of pixels.
    const UINT32 rowBytes = ((static_cast<UINT32>(wBitCount) * width + 31) >> 3) & ~3u;
    BITMAPINFOHEADER& bmi = pVih->bmiHeader;
    bmi.biSize = sizeof(BITMAPINFOHEADER);
    bmi.biWidth = static_cast<LONG>(width);
    bmi.biHeight = bTopDown ? -static_cast<LONG>(height) : static_cast<LONG>(height);
    bmi.biPlanes = 1;
    bmi.biBitCount = wBitCount;
    bmi.biCompression = BI_RGB;
    bmi.biSizeImage = rowBytes * height;

    // The output is first written here, after the last possible failure, so a failed call leaves
    // it as it was. Old contents are overwritten, not freed.
    std::memset(pAMType, 0, sizeof(*pAMType));
    pAMType->majortype = major;
    pAMType->subtype = subtype;
    pAMType->bFixedSizeSamples = TRUE;
    pAMType->lSampleSize = bmi.biSizeImage;
    pAMType->formattype = FORMAT_VideoInfo;
    pAMType->cbFormat = sizeof(VIDEOINFOHEADER);
    pAMType->pbFormat = reinterpret_cast<BYTE*>(pVih);
    return S_OK;
}

HRESULT InitAMMediaTypeFromMFMediaType(IMFMediaType* pType, REFGUID guidFormatType, AM_MEDIA_TYPE* pAMType)
{
    if (IsWineBefore9() && guidFormatType == GUID_NULL)
        return ConvertRgbTypeToVideoInfo(pType, pAMType);
    return MFInitAMMediaTypeFromMFMediaType(pType, guidFormatType, pAMType);
}
}
