#include "callback/CPoolBuffer.h"

#include <malloc.h>
#include <new>

namespace
{
const size_t kAlignment = 64;  // a cache line: the frame copies store whole lines
}

HRESULT CPoolBuffer::Create(DWORD cbMax, CPoolBuffer** ppBuffer)
{
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = nullptr;
    BYTE* pData = static_cast<BYTE*>(_aligned_malloc(cbMax ? cbMax : 1, kAlignment));
    if (!pData) return E_OUTOFMEMORY;
    *ppBuffer = new (std::nothrow) CPoolBuffer(pData, cbMax);
    if (*ppBuffer) return S_OK;
    _aligned_free(pData);
    return E_OUTOFMEMORY;
}

CPoolBuffer::~CPoolBuffer()
{
    _aligned_free(m_pData);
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
