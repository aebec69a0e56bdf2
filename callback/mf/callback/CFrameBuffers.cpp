#include "callback/CFrameBuffers.h"

#include "util/BufferLock.h"

#include <cstring>
#include <mfapi.h>
#include <utility>

HRESULT CFrameBuffers::MakeFrame(DWORD cbCapacity, bool bZeroed, Frame& out)
{
    Frame frame;
    HRESULT hr = MFCreateSample(frame.pSample.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = MFCreateMemoryBuffer(cbCapacity, frame.pBuffer.put()))) return hr;
    if (bZeroed)
    {
        CBufferLock lock(frame.pBuffer.Get());
        if (FAILED(hr = lock.Lock())) return hr;
        std::memset(lock.Data(), 0, lock.MaxLength());
        if (FAILED(hr = frame.pBuffer->SetCurrentLength(lock.MaxLength()))) return hr;
    }
    if (FAILED(hr = frame.pSample->AddBuffer(frame.pBuffer.Get()))) return hr;
    frame.cbCapacity = cbCapacity;
    out = std::move(frame);
    return S_OK;
}

HRESULT CFrameBuffers::GetWorking(DWORD cbCapacity, IMFSample** ppSample)
{
    if (!ppSample) return E_POINTER;
    if (m_working.pSample && m_working.cbCapacity < cbCapacity) LetGoOfWorking();

    // Nothing marks a private sample (the discontinuity goes on the host's
    // output), so one back from the rotation needs no clearing.
    if (!m_working.pSample)
    {
        const HRESULT hr = MakeFrame(cbCapacity, false, m_working);
        if (FAILED(hr)) return hr;
    }
    m_working.pSample.CopyTo(ppSample);
    return S_OK;
}

void CFrameBuffers::KeepWorking()
{
    std::swap(m_working, m_last);
}

void CFrameBuffers::LetGoOfWorking()
{
    m_working = Frame();
}

HRESULT CFrameBuffers::GetLast(IMFSample** ppSample)
{
    if (!ppSample) return E_POINTER;
    if (!m_last.pSample)
    {
        if (!m_working.cbCapacity) return E_UNEXPECTED;
        const HRESULT hr = MakeFrame(m_working.cbCapacity, true, m_last);
        if (FAILED(hr)) return hr;
    }
    m_last.pSample.CopyTo(ppSample);
    return S_OK;
}

void CFrameBuffers::ForgetLast()
{
    m_last = Frame();
}

IMFMediaBuffer* CFrameBuffers::BufferOf(IMFSample* pSample) const
{
    if (!pSample) return nullptr;
    if (pSample == m_working.pSample.Get()) return m_working.pBuffer.Get();
    if (pSample == m_last.pSample.Get()) return m_last.pBuffer.Get();
    return nullptr;
}
