/*
 * Builds a sample whose one buffer refuses its first Lock and forwards later ones. The bytes are
 * filled through the inner buffer before it is wrapped, so the filling does not use up the
 * failure.
 */
#include "faults/FailingBuffer.h"

#include <mfapi.h>
#include <cstring>

ComPtr<IMFSample> FailingBuffer::CreateSample(DWORD cb, BYTE fill)
{
    ComPtr<IMFMediaBuffer> pInner;
    ComPtr<IMFSample> pSample;
    if (FAILED(MFCreateMemoryBuffer(cb, pInner.put())) || FAILED(MFCreateSample(pSample.put()))) return {};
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

STDMETHODIMP FailingBuffer::Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength)
{
    // Reads and clears the flag in one step: of two threads locking at once, one fails.
    if (InterlockedExchange(&m_bFailNext, FALSE)) return E_OUTOFMEMORY;
    return m_pInner->Lock(ppbBuffer, pcbMaxLength, pcbCurrentLength);
}
