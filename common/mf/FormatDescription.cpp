/*
 * Converts a media type into a description the object owns, then reads the bitmap header from its
 * format block and works out how much of the block describes the image. Before Init there is no
 * block, so header reads fail and the length is 0.
 */
#include "mf/FormatDescription.h"

#include "platform/MFPlatform.h"

#include <uuids.h>
#include <amvideo.h>
#include <dvdmedia.h>
#include <cstring>

namespace
{
const UINT32 kVideoInfoHeaderOffset = 48;   // bmiHeader in VIDEOINFOHEADER
const UINT32 kVideoInfoHeader2Offset = 72;  // bmiHeader in VIDEOINFOHEADER2
}

CFormatDescription::CFormatDescription()
{
    std::memset(&m_amt, 0, sizeof(m_amt));
}

CFormatDescription::~CFormatDescription()
{
    Platform::FreeAMMediaType(&m_amt);
}

HRESULT CFormatDescription::Init(IMFMediaType* pType)
{
    Platform::FreeAMMediaType(&m_amt);
    std::memset(&m_amt, 0, sizeof(m_amt));
    return Platform::InitAMMediaTypeFromMFMediaType(pType, GUID_NULL, &m_amt);
}

HRESULT CFormatDescription::GetBitmapHeader(bool bVideoInfo2, BITMAPINFOHEADER* pHeader) const
{
    const UINT32 offset = bVideoInfo2 ? kVideoInfoHeader2Offset : kVideoInfoHeaderOffset;
    // With the 40-byte header the block needs at least 88 bytes, or 112 for VIDEOINFOHEADER2.
    if (!m_amt.pbFormat || m_amt.cbFormat < offset + sizeof(BITMAPINFOHEADER))
        return MF_E_INVALIDMEDIATYPE;
    std::memcpy(pHeader, m_amt.pbFormat + offset, sizeof(BITMAPINFOHEADER));
    return S_OK;
}

HRESULT CFormatDescription::GetBitmapHeader(BITMAPINFOHEADER* pHeader) const
{
    return GetBitmapHeader(m_amt.formattype == FORMAT_VideoInfo2, pHeader);
}

UINT32 CFormatDescription::BlockLength(bool bVideoInfo2) const
{
    BITMAPINFOHEADER bmi;
    if (FAILED(GetBitmapHeader(bVideoInfo2, &bmi))) return m_amt.pbFormat ? m_amt.cbFormat : 0;

    const UINT32 cbFormat = m_amt.cbFormat;
    // Lengths are summed in 64 bits, so a huge biSize or biClrUsed is capped instead of wrapping.
    auto capped = [cbFormat](UINT64 length) {
        return length > cbFormat ? cbFormat : static_cast<UINT32>(length);
    };

    // The 48 is the same for both layouts, and the bit-fields case adds none.
    switch (bmi.biCompression)
    {
    case BI_BITFIELDS:
        return capped(static_cast<UINT64>(bmi.biSize) + 12);
    case BI_RGB:
        if (bmi.biBitCount > 8) return capped(48ull + bmi.biSize);
        {
            // Zero biClrUsed means a full palette: 8 bits give 256 colours, so 48 + 40 + 1024 =
            // 1112 bytes.
            const UINT64 colours = bmi.biClrUsed ? bmi.biClrUsed : (1ull << bmi.biBitCount);
            return capped(48ull + bmi.biSize + 4 * colours);
        }
    default:
        return cbFormat;
    }
}
