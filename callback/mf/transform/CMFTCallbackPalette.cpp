// The palette members of the automation interface: the application hands in
// the colour table of 8-bit output, which asks the host to renegotiate.
#include "transform/CMFTCallback.h"

#include <mfapi.h>
#include <oleauto.h>
#include <cstring>

namespace
{
const UINT kPaletteEntries = 256;

// The array's size in bytes, all dimensions together; a size beyond any
// palette saturates instead of overflowing. The counts come from the
// descriptor itself: an array may sit so high that its upper bound does not
// fit in a LONG, and a count worked out from the bounds would wrap.
ULONGLONG ArrayByteSize(const SAFEARRAY* pArray)
{
    const ULONGLONG kSaturated = 1ull << 40;
    ULONGLONG cbSize = pArray->cDims ? pArray->cbElements : 0;
    for (USHORT dim = 0; dim < pArray->cDims; ++dim)
    {
        const ULONGLONG count = pArray->rgsabound[dim].cElements;
        if (count == 0) return 0;
        cbSize = cbSize > kSaturated / count ? kSaturated : cbSize * count;
    }
    return cbSize;
}
}

HRESULT STDMETHODCALLTYPE CMFTCallback::get_InputPalette(VARIANT* /*pVal*/)
{
    return E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE CMFTCallback::get_OutputPalette(VARIANT* /*pVal*/)
{
    return E_INVALIDARG;
}

// Takes no transform lock and reads no type: a frame in progress (its
// callback, a hand-off to the owning thread) never holds up the palette.
// Whether the change concerns the output is decided where the output type is
// read, under the transform lock (FormatChangePending).
HRESULT STDMETHODCALLTYPE CMFTCallback::put_OutputPalette(VARIANT newVal)
{
    if (V_VT(&newVal) != (VT_ARRAY | VT_UI1)) return E_INVALIDARG;
    SAFEARRAY* pArray = V_ARRAY(&newVal);
    void* pData = nullptr;
    HRESULT hr = SafeArrayAccessData(pArray, &pData);
    if (FAILED(hr)) return hr;

    RaiseFormatChange(StorePalette(pData, ArrayByteSize(pArray)));
    SafeArrayUnaccessData(pArray);
    return S_OK;
}

// Only an 8-bit output carries the palette. Another output goes on as it is,
// and the palette waits for an 8-bit type.
bool CMFTCallback::OutputTakesPalette() const
{
    GUID subtype = GUID_NULL;
    return m_pOutType && SUCCEEDED(m_pOutType->GetGUID(MF_MT_SUBTYPE, &subtype)) && subtype == MFVideoFormat_RGB8;
}

// The whole entries the bytes hold, at most a full table; the rest is zeroed.
// Returns the palette's generation: 1 for the first one, one more for each.
LONG CMFTCallback::StorePalette(const void* pData, ULONGLONG cbData)
{
    const ULONGLONG cWhole = cbData / sizeof(RGBQUAD);
    const UINT cEntries = cWhole < kPaletteEntries ? static_cast<UINT>(cWhole) : kPaletteEntries;
    CSlimAutoLock lock(m_paletteLock);
    std::memset(m_rgbPalette, 0, sizeof(m_rgbPalette));
    if (cEntries) std::memcpy(m_rgbPalette, pData, cEntries * sizeof(RGBQUAD));
    m_bPaletteSet = TRUE;
    return ++m_lPaletteGeneration;
}

// An 8-bit type offered after a palette was handed in carries that palette,
// so that a renegotiation after the change sees the new colours.
HRESULT CMFTCallback::ApplyOutputPalette(IMFMediaType* pType)
{
    GUID subtype = GUID_NULL;
    if (FAILED(pType->GetGUID(MF_MT_SUBTYPE, &subtype)) || subtype != MFVideoFormat_RGB8) return S_OK;

    CSlimAutoLock lock(m_paletteLock);
    if (!m_bPaletteSet) return S_OK;
    return pType->SetBlob(MF_MT_PALETTE, reinterpret_cast<const UINT8*>(m_rgbPalette), sizeof(m_rgbPalette));
}
