#pragma once
// Holders that keep one reference to a media type and read its items.

#include "util/ComPtr.h"

#include <cassert>
#include <mfapi.h>

namespace MediaFoundationSamples
{
class MediaType
{
public:
    explicit MediaType(IMFMediaType* pType) : m_pType(pType) {}
    virtual ~MediaType() = default;

    bool IsValid() const { return m_pType.Get() != nullptr; }
    IMFMediaType* Get() const { assert("IsValid()" && IsValid()); return m_pType.Get(); }

    HRESULT GetMajorType(GUID* pGuid) const { return Get()->GetGUID(MF_MT_MAJOR_TYPE, pGuid); }
    HRESULT GetSubType(GUID* pGuid) const { return Get()->GetGUID(MF_MT_SUBTYPE, pGuid); }

protected:
    ComPtr<IMFMediaType> m_pType;
};

class VideoType : public MediaType
{
public:
    explicit VideoType(IMFMediaType* pType) : MediaType(pType) {}

    // MF_MT_FRAME_SIZE: width in the upper, height in the lower 32 bits.
    HRESULT GetFrameDimensions(UINT32* pWidth, UINT32* pHeight) const
    {
        UINT64 packed = 0;
        HRESULT hr = Get()->GetUINT64(MF_MT_FRAME_SIZE, &packed);
        if (FAILED(hr)) return hr;
        *pWidth = static_cast<UINT32>(packed >> 32);
        *pHeight = static_cast<UINT32>(packed);
        return S_OK;
    }
};
}
