#pragma once
// The format description (AM_MEDIA_TYPE) of a media type and the bitmap header
// inside its format block.

#include <windows.h>
#include <strmif.h>
#include <mfobjects.h>
#include <mferror.h>

class CFormatDescription
{
public:
    CFormatDescription();
    ~CFormatDescription();
    CFormatDescription(const CFormatDescription&) = delete;
    CFormatDescription& operator=(const CFormatDescription&) = delete;

    // Converts the type with GUID_NULL as the requested format type.
    HRESULT Init(IMFMediaType* pType);

    const GUID& FormatType() const { return m_amt.formattype; }
    bool HasBlock() const { return m_amt.pbFormat != nullptr; }

    // Reads the bitmap header as a VIDEOINFOHEADER2 (at byte 72) or a
    // VIDEOINFOHEADER (at byte 48); fails when the block is too short.
    HRESULT GetBitmapHeader(bool bVideoInfo2, BITMAPINFOHEADER* pHeader) const;
    // Reads the header in the layout of the description's own format type.
    HRESULT GetBitmapHeader(BITMAPINFOHEADER* pHeader) const;

    // The part of the format block that describes the image (see the table of
    // cases in the implementation).
    UINT32 BlockLength(bool bVideoInfo2) const;

private:
    AM_MEDIA_TYPE m_amt;
};
