/*
 * Implements a media buffer directly over pages from VirtualAlloc, so that its address can be
 * chosen. The factories allocate the region, hand it to a PlacedBuffer that frees it when
 * destroyed, and wrap that in a sample through HoldInSample. Locking only hands out the fixed data
 * pointer, which stays the same for the object's life.
 */
#include "support/PlacedBuffer.h"

#include <mfapi.h>

#include <cstring>

namespace
{
SIZE_T PageSize()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
}

PlacedBuffer::~PlacedBuffer()
{
    // MEM_RELEASE needs the base address of the allocation and size 0; m_pData may lie inside the
    // region.
    VirtualFree(m_pRegion, 0, MEM_RELEASE);
}

ComPtr<PlacedBuffer> PlacedBuffer::CreateGuarded(DWORD cbMax)
{
    const SIZE_T cbPage = PageSize();
    // Rounds up to whole pages. With 4096-byte pages, a cbMax of 5000 gives 8192, so the data
    // starts at offset 3192 and ends exactly at the guard page.
    const SIZE_T cbData = (cbMax + cbPage - 1) / cbPage * cbPage;
    auto* pRegion = static_cast<BYTE*>(VirtualAlloc(nullptr, cbData + cbPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!pRegion) return {};
    DWORD dwOld = 0;
    VirtualProtect(pRegion + cbData, cbPage, PAGE_NOACCESS, &dwOld);
    ComPtr<PlacedBuffer> pBuffer;
    pBuffer.Attach(new PlacedBuffer(pRegion, pRegion + cbData - cbMax, cbMax));
    return pBuffer;
}

ComPtr<IMFSample> PlacedBuffer::CreateGuardedSample(DWORD cbMax, DWORD cbCurrent)
{
    ComPtr<PlacedBuffer> pBuffer = CreateGuarded(cbMax);
    if (!pBuffer) return {};
    // The length is capped at cbMax, so the pattern cannot run into the guard page.
    pBuffer->m_cbCurrent = cbCurrent < cbMax ? cbCurrent : cbMax;
    for (DWORD i = 0; i < pBuffer->m_cbCurrent; ++i) pBuffer->m_pData[i] = static_cast<BYTE>(i * 7);
    return HoldInSample(pBuffer.Get());
}

ComPtr<IMFSample> PlacedBuffer::CreateHighSample(const std::vector<BYTE>& bytes)
{
    const DWORD cb = static_cast<DWORD>(bytes.size());
    // An empty vector ends in a null sample, since VirtualAlloc refuses size 0.
    auto* pData = static_cast<BYTE*>(VirtualAlloc(nullptr, cb, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
    if (!pData) return {};
    ComPtr<PlacedBuffer> pBuffer;
    pBuffer.Attach(new PlacedBuffer(pData, pData, cb));
    // Tested only after pBuffer owns the region, so that this return frees it too.
    if (reinterpret_cast<ULONGLONG>(pData) <= 0xFFFFFFFFull) return {};
    std::memcpy(pData, bytes.data(), cb);
    pBuffer->m_cbCurrent = cb;
    return HoldInSample(pBuffer.Get());
}

ComPtr<IMFSample> PlacedBuffer::HoldInSample(PlacedBuffer* pBuffer)
{
    ComPtr<IMFSample> pSample;
    if (FAILED(MFCreateSample(pSample.put())) || FAILED(pSample->AddBuffer(pBuffer))) return {};
    return pSample;
}

STDMETHODIMP PlacedBuffer::Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength)
{
    if (!ppbBuffer) return E_POINTER;
    *ppbBuffer = m_pData;
    if (pcbMaxLength) *pcbMaxLength = m_cbMax;
    if (pcbCurrentLength) *pcbCurrentLength = m_cbCurrent;
    return S_OK;
}

STDMETHODIMP PlacedBuffer::GetCurrentLength(DWORD* pcbCurrentLength)
{
    if (!pcbCurrentLength) return E_POINTER;
    *pcbCurrentLength = m_cbCurrent;
    return S_OK;
}

STDMETHODIMP PlacedBuffer::SetCurrentLength(DWORD cbCurrentLength)
{
    // A length beyond the maximum is refused and the old one kept.
    if (cbCurrentLength > m_cbMax) return E_INVALIDARG;
    m_cbCurrent = cbCurrentLength;
    return S_OK;
}

STDMETHODIMP PlacedBuffer::GetMaxLength(DWORD* pcbMaxLength)
{
    if (!pcbMaxLength) return E_POINTER;
    *pcbMaxLength = m_cbMax;
    return S_OK;
}
