/*
 * Makes samples with a single memory buffer, either empty or filled from a picture. The out
 * pointers are set only once nothing can fail any more.
 */
#include "FrameSample.h"

#include "util/BufferLock.h"
#include "util/ComPtr.h"

#include <mfapi.h>

#include <cstring>

HRESULT MakeSample(DWORD cbBuffer, IMFSample** ppSample, IMFMediaBuffer** ppBuffer)
{
    ComPtr<IMFSample> pSample;
    HRESULT hr = MFCreateSample(pSample.put());
    if (FAILED(hr)) return hr;
    ComPtr<IMFMediaBuffer> pBuffer;
    if (FAILED(hr = MFCreateMemoryBuffer(cbBuffer, pBuffer.put()))) return hr;
    // The sample takes its own reference, so the buffer lives on when the caller passes no
    // ppBuffer.
    if (FAILED(hr = pSample->AddBuffer(pBuffer.Get()))) return hr;
    *ppSample = pSample.Detach();
    if (ppBuffer) *ppBuffer = pBuffer.Detach();
    return S_OK;
}

HRESULT MakeFrameSample(const CDibImage& image, IMFSample** ppSample)
{
    ComPtr<IMFSample> pSample;
    ComPtr<IMFMediaBuffer> pBuffer;
    HRESULT hr = MakeSample(image.ImageBytes(), pSample.put(), pBuffer.put());
    if (FAILED(hr)) return hr;
    {
        CBufferLock lock(pBuffer.Get());
        if (FAILED(hr = lock.Lock())) return hr;
        std::memcpy(lock.Data(), image.Data(), image.ImageBytes());
    }
    // A new memory buffer has a current length of 0; without this, readers would find no data.
    if (FAILED(hr = pBuffer->SetCurrentLength(image.ImageBytes()))) return hr;
    *ppSample = pSample.Detach();
    return S_OK;
}
