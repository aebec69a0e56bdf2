#include "callback/CFrameBuffers.h"

#include "util/BufferLock.h"

#include <cstring>
#include <mfapi.h>
#include <utility>

HRESULT CFrameBuffers::MakeFrameSample(DWORD cbCapacity, bool bZeroed, ComPtr<IMFSample>& pOut)
{
    ComPtr<IMFSample> pSample;
    HRESULT hr = MFCreateSample(&pSample);
    if (FAILED(hr)) return hr;
    ComPtr<IMFMediaBuffer> pBuffer;
    if (FAILED(hr = MFCreateMemoryBuffer(cbCapacity, &pBuffer))) return hr;
    if (bZeroed)
    {
        CBufferLock lock(pBuffer.Get());
        if (FAILED(hr = lock.Lock())) return hr;
        std::memset(lock.Data(), 0, lock.MaxLength());
        if (FAILED(hr = pBuffer->SetCurrentLength(lock.MaxLength()))) return hr;
    }
    if (FAILED(hr = pSample->AddBuffer(pBuffer.Get()))) return hr;
    pOut = std::move(pSample);
    return S_OK;
}

HRESULT CFrameBuffers::GetWorking(DWORD cbCapacity, IMFSample** ppSample)
{
    if (!ppSample) return E_POINTER;
    if (m_pWorking && m_cbWorking < cbCapacity) LetGoOfWorking();

    // Nothing marks a private sample (the discontinuity goes on the host's
    // output), so one back from the rotation needs no clearing.
    if (!m_pWorking)
    {
        const HRESULT hr = MakeFrameSample(cbCapacity, false, m_pWorking);
        if (FAILED(hr)) return hr;
        m_cbWorking = cbCapacity;
    }
    m_pWorking.CopyTo(ppSample);
    return S_OK;
}

void CFrameBuffers::KeepWorking()
{
    std::swap(m_pWorking, m_pLast);
    std::swap(m_cbWorking, m_cbLast);
}

void CFrameBuffers::LetGoOfWorking()
{
    m_pWorking.Reset();
    m_cbWorking = 0;
}

HRESULT CFrameBuffers::GetLast(IMFSample** ppSample)
{
    if (!ppSample) return E_POINTER;
    if (!m_pLast)
    {
        if (!m_cbWorking) return E_UNEXPECTED;
        HRESULT hr = MakeFrameSample(m_cbWorking, true, m_pLast);
        if (FAILED(hr)) return hr;
        m_cbLast = m_cbWorking;
    }
    m_pLast.CopyTo(ppSample);
    return S_OK;
}

void CFrameBuffers::ForgetLast()
{
    m_pLast.Reset();
    m_cbLast = 0;
}
