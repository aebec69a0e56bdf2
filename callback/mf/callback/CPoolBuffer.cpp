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

bool CPoolBuffer::IsFree() const
{
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_cRef), 0, 0) == 1;
}

HRESULT STDMETHODCALLTYPE CPoolBuffer::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMFMediaBuffer)
    {
        *ppv = static_cast<IMFMediaBuffer*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CPoolBuffer::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG STDMETHODCALLTYPE CPoolBuffer::Release()
{
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return static_cast<ULONG>(cRef);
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
