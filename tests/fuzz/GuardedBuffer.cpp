/*
 * Implements a media buffer over its own page allocation: whole pages for the data, then one page
 * without access, with the data pushed up against it. Both factories return null when the memory
 * cannot be had. Lock hands out the same pointer each time and counts nothing, so Unlock has
 * nothing to undo.
 */
#include "fuzz/GuardedBuffer.h"

#include <mfapi.h>

namespace
{
SIZE_T PageSize()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
}

GuardedBuffer::GuardedBuffer(DWORD cbMax) : m_cbMax(cbMax)
{
    const SIZE_T cbPage = PageSize();
    // Rounds up to whole pages: with pages of 4096 bytes, 5000 bytes take 8192 and the data starts
    // 3192 bytes in, so offset 5000 is the first inaccessible byte.
    const SIZE_T cbData = (cbMax + cbPage - 1) / cbPage * cbPage;
    m_pRegion = static_cast<BYTE*>(VirtualAlloc(nullptr, cbData + cbPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!m_pRegion) return;
    DWORD dwOld = 0;
    VirtualProtect(m_pRegion + cbData, cbPage, PAGE_NOACCESS, &dwOld);
    m_pData = m_pRegion + cbData - cbMax;
}

GuardedBuffer::~GuardedBuffer()
{
    if (m_pRegion) VirtualFree(m_pRegion, 0, MEM_RELEASE);
}

ComPtr<GuardedBuffer> GuardedBuffer::Create(DWORD cbMax)
{
    ComPtr<GuardedBuffer> pBuffer;
    pBuffer.Attach(new GuardedBuffer(cbMax));
    if (!pBuffer->m_pRegion) return {};
    return pBuffer;
}

ComPtr<IMFSample> GuardedBuffer::CreateSample(DWORD cbMax, DWORD cbCurrent)
{
    ComPtr<GuardedBuffer> pBuffer = Create(cbMax);
    ComPtr<IMFSample> pSample;
    if (!pBuffer || FAILED(MFCreateSample(&pSample))) return {};
    // A current length above the maximum is cut to it, which keeps the fill below inside the data.
    pBuffer->m_cbCurrent = cbCurrent < cbMax ? cbCurrent : cbMax;
    for (DWORD i = 0; i < pBuffer->m_cbCurrent; ++i) pBuffer->m_pData[i] = static_cast<BYTE>(i * 7);
    pSample->AddBuffer(pBuffer.Get());
    return pSample;
}

STDMETHODIMP GuardedBuffer::Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength)
{
    if (!ppbBuffer) return E_POINTER;
    *ppbBuffer = m_pData;
    if (pcbMaxLength) *pcbMaxLength = m_cbMax;
    if (pcbCurrentLength) *pcbCurrentLength = m_cbCurrent;
    return S_OK;
}

STDMETHODIMP GuardedBuffer::Unlock() { return S_OK; }

STDMETHODIMP GuardedBuffer::GetCurrentLength(DWORD* pcbCurrentLength)
{
    if (!pcbCurrentLength) return E_POINTER;
    *pcbCurrentLength = m_cbCurrent;
    return S_OK;
}

STDMETHODIMP GuardedBuffer::SetCurrentLength(DWORD cbCurrentLength)
{
    if (cbCurrentLength > m_cbMax) return E_INVALIDARG;
    m_cbCurrent = cbCurrentLength;
    return S_OK;
}

STDMETHODIMP GuardedBuffer::GetMaxLength(DWORD* pcbMaxLength)
{
    if (!pcbMaxLength) return E_POINTER;
    *pcbMaxLength = m_cbMax;
    return S_OK;
}
