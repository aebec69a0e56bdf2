/*
 * Wraps a block from VirtualAlloc in a reference-counted media buffer and hands it out inside a
 * sample. MakeSample places and fills the block; from then on the buffer object owns it and frees
 * it when the last reference goes.
 */
#include "support/HighAddressBuffer.h"

#include <cstring>
#include <mfapi.h>

ComPtr<IMFSample> HighAddressBuffer::MakeSample(const std::vector<BYTE>& bytes)
{
    const DWORD cb = static_cast<DWORD>(bytes.size());
    auto* pData = static_cast<BYTE*>(VirtualAlloc(nullptr, cb, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
    // Empty input ends here too, since VirtualAlloc refuses a size of 0.
    if (!pData) return nullptr;
    // 0xFFFFFFFF is the last address that fits in 32 bits, so 0x100000000 is the first one
    // accepted.
    if (reinterpret_cast<ULONGLONG>(pData) <= 0xFFFFFFFFull)
    {
        VirtualFree(pData, 0, MEM_RELEASE);
        return nullptr;
    }
    std::memcpy(pData, bytes.data(), cb);
    ComPtr<IMFMediaBuffer> pBuffer;
    *pBuffer.GetAddressOf() = new HighAddressBuffer(pData, cb);
    ComPtr<IMFSample> pSample;
    // AddBuffer takes its own reference, so the buffer outlives pBuffer. On failure pBuffer holds
    // the last one and its release frees the block.
    if (FAILED(MFCreateSample(&pSample)) || FAILED(pSample->AddBuffer(pBuffer.Get()))) return nullptr;
    return pSample;
}

HighAddressBuffer::~HighAddressBuffer()
{
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(m_pData, 0, MEM_RELEASE);
}

STDMETHODIMP HighAddressBuffer::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IMFMediaBuffer)
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    *ppv = static_cast<IMFMediaBuffer*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) HighAddressBuffer::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) HighAddressBuffer::Release()
{
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    // Returns the local copy, because the object may already be deleted.
    return static_cast<ULONG>(cRef);
}

STDMETHODIMP HighAddressBuffer::Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength)
{
    if (!ppbBuffer) return E_POINTER;
    *ppbBuffer = m_pData;
    if (pcbMaxLength) *pcbMaxLength = m_cbMax;
    if (pcbCurrentLength) *pcbCurrentLength = m_cbCurrent;
    return S_OK;
}

// Nothing to undo: the block never moves, and Lock keeps no count.
STDMETHODIMP HighAddressBuffer::Unlock() { return S_OK; }

STDMETHODIMP HighAddressBuffer::GetCurrentLength(DWORD* pcbCurrentLength)
{
    if (!pcbCurrentLength) return E_POINTER;
    *pcbCurrentLength = m_cbCurrent;
    return S_OK;
}

STDMETHODIMP HighAddressBuffer::SetCurrentLength(DWORD cbCurrentLength)
{
    // The full capacity is allowed; a larger length would claim bytes past the block.
    if (cbCurrentLength > m_cbMax) return E_INVALIDARG;
    m_cbCurrent = cbCurrentLength;
    return S_OK;
}

STDMETHODIMP HighAddressBuffer::GetMaxLength(DWORD* pcbMaxLength)
{
    if (!pcbMaxLength) return E_POINTER;
    *pcbMaxLength = m_cbMax;
    return S_OK;
}
