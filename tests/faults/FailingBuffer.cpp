#include "faults/FailingBuffer.h"

#include <mfapi.h>
#include <cstring>

ComPtr<IMFSample> FailingBuffer::CreateSample(DWORD cb, BYTE fill)
{
    ComPtr<IMFMediaBuffer> pInner;
    ComPtr<IMFSample> pSample;
    if (FAILED(MFCreateMemoryBuffer(cb, &pInner)) || FAILED(MFCreateSample(&pSample))) return {};
    BYTE* pData = nullptr;
    if (FAILED(pInner->Lock(&pData, nullptr, nullptr))) return {};
    std::memset(pData, fill, cb);
    pInner->Unlock();
    pInner->SetCurrentLength(cb);
    ComPtr<IMFMediaBuffer> pBuffer;
    pBuffer.Attach(new FailingBuffer(pInner.Get()));
    pSample->AddBuffer(pBuffer.Get());
    return pSample;
}

STDMETHODIMP FailingBuffer::QueryInterface(REFIID riid, void** ppv)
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

STDMETHODIMP_(ULONG) FailingBuffer::AddRef() { return InterlockedIncrement(&m_cRef); }

STDMETHODIMP_(ULONG) FailingBuffer::Release()
{
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return cRef;
}

STDMETHODIMP FailingBuffer::Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength)
{
    if (InterlockedExchange(&m_bFailNext, FALSE)) return E_OUTOFMEMORY;
    return m_pInner->Lock(ppbBuffer, pcbMaxLength, pcbCurrentLength);
}
