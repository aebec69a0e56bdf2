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
// palette saturates instead of overflowing.
HRESULT ArrayByteSize(SAFEARRAY* pArray, ULONGLONG* pcbSize)
{
    const ULONGLONG kSaturated = 1ull << 40;
    const UINT cDims = SafeArrayGetDim(pArray);
    ULONGLONG cbSize = cDims ? SafeArrayGetElemsize(pArray) : 0;
    for (UINT dim = 1; dim <= cDims; ++dim)
    {
        LONG lower = 0, upper = 0;
        HRESULT hr = SafeArrayGetLBound(pArray, dim, &lower);
        if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(pArray, dim, &upper);
        if (FAILED(hr)) return hr;
        const LONGLONG count = static_cast<LONGLONG>(upper) - lower + 1;
        if (count <= 0) cbSize = 0;
        else cbSize = cbSize > kSaturated / static_cast<ULONGLONG>(count) ? kSaturated : cbSize * count;
    }
    *pcbSize = cbSize;
    return S_OK;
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

// Takes no transform lock: a frame in progress never holds up the palette.
HRESULT STDMETHODCALLTYPE CMFTCallback::put_OutputPalette(VARIANT newVal)
{
    if (V_VT(&newVal) != (VT_ARRAY | VT_UI1)) return E_INVALIDARG;
    SAFEARRAY* pArray = V_ARRAY(&newVal);
    void* pData = nullptr;
    HRESULT hr = SafeArrayAccessData(pArray, &pData);
    if (FAILED(hr)) return hr;

    ULONGLONG cbSize = 0;
    hr = ArrayByteSize(pArray, &cbSize);
    if (SUCCEEDED(hr))
    {
        StorePalette(pData, cbSize);
        if (m_pOutType) RaiseFormatChange();
    }
    SafeArrayUnaccessData(pArray);
    return hr;
}

// The whole entries the bytes hold, at most a full table; the rest is zeroed.
void CMFTCallback::StorePalette(const void* pData, ULONGLONG cbData)
{
    const ULONGLONG cWhole = cbData / sizeof(RGBQUAD);
    const UINT cEntries = cWhole < kPaletteEntries ? static_cast<UINT>(cWhole) : kPaletteEntries;
    CSlimAutoLock lock(m_paletteLock);
    std::memset(m_rgbPalette, 0, sizeof(m_rgbPalette));
    if (cEntries) std::memcpy(m_rgbPalette, pData, cEntries * sizeof(RGBQUAD));
    m_bPaletteSet = TRUE;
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
