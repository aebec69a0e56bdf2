#include "callback/CPoolBuffer.h"

#include <malloc.h>
#include <new>

namespace
{
const size_t kAlignment = 64;  // a cache line: the frame copies store whole lines
}

HRESULT CPoolBuffer::Create(DWORD cbMax, BufferPlacement placement, CPoolBuffer** ppBuffer)
{
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = nullptr;
    CPoolBuffer* pBuffer = new (std::nothrow) CPoolBuffer(cbMax);
    if (!pBuffer) return E_OUTOFMEMORY;
    const HRESULT hr = pBuffer->Allocate(placement);
    if (FAILED(hr))
    {
        pBuffer->Release();
        return hr;
    }
    *ppBuffer = pBuffer;
    return S_OK;
}

// Low memory comes whole pages at a time, which are aligned more than enough.
HRESULT CPoolBuffer::Allocate(BufferPlacement placement)
{
    const SIZE_T cb = m_cbMax ? m_cbMax : 1;
    if (placement == BufferPlacement::LowPreferred && SUCCEEDED(m_low.Reserve(cb)))
    {
        m_pData = m_low.Data();
        return S_OK;
    }
    m_pData = static_cast<BYTE*>(_aligned_malloc(cb, kAlignment));
    return m_pData ? S_OK : E_OUTOFMEMORY;
}

CPoolBuffer::~CPoolBuffer()
{
    if (m_pData != m_low.Data()) _aligned_free(m_pData);
}

bool CPoolBuffer::IsFree()
{
    // The count after an AddRef of its own is the count: 2, the pool's and this one.
    const ULONG cRef = AddRef();
    Release();
    return cRef == 2;
}

HRESULT STDMETHODCALLTYPE CPoolBuffer::Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength)
{
    if (!ppbBuffer) return E_POINTER;
    *ppbBuffer = m_pData;
    if (pcbMaxLength) *pcbMaxLength = m_cbMax;
    if (pcbCurrentLength) GetCurrentLength(pcbCurrentLength);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPoolBuffer::Unlock()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPoolBuffer::GetCurrentLength(DWORD* pcbCurrentLength)
{
    if (!pcbCurrentLength) return E_POINTER;
    *pcbCurrentLength = static_cast<DWORD>(InterlockedCompareExchange(&m_cbCurrent, 0, 0));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPoolBuffer::SetCurrentLength(DWORD cbCurrentLength)
{
    if (cbCurrentLength > m_cbMax) return E_INVALIDARG;
    InterlockedExchange(&m_cbCurrent, static_cast<LONG>(cbCurrentLength));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPoolBuffer::GetMaxLength(DWORD* pcbMaxLength)
{
    if (!pcbMaxLength) return E_POINTER;
    *pcbMaxLength = m_cbMax;
    return S_OK;
}
