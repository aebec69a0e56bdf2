#pragma once
// The application's side of the DirectShow peer: the sample grabber's
// ISampleGrabberCB::SampleCB does the same job as the transform's callback
// modes: keep a copy of the frame, read it and keep a copy, or on every
// second frame put the kept copy back into the sample (repeat).

#include "BenchCallback.h"
#include "com/ComUnknown.h"

#include <cstring>
#include <qedit.h>
#include <vector>

class PeerGrabberCallback : public ComUnknown<ISampleGrabberCB>
{
public:
    enum Job { Keep, ReadAndKeep, RepeatEverySecond };

    explicit PeerGrabberCallback(DWORD cbFrame) : m_kept(cbFrame, 0) {}

    void SetFrame(Job job, int nFrame) { m_job = job; m_nFrame = nFrame; }


    STDMETHODIMP SampleCB(double /*SampleTime*/, IMediaSample* pSample) override
    {
        BYTE* pData = nullptr;
        if (FAILED(pSample->GetPointer(&pData))) return S_OK;
        const size_t cb = static_cast<size_t>(pSample->GetActualDataLength());
        if (cb > m_kept.size()) return S_OK;
        if (m_job == RepeatEverySecond && m_nFrame % 2)
        {
            std::memcpy(pData, m_kept.data(), cb);
            return S_OK;
        }
        if (m_job == ReadAndKeep) BenchCallback::ReadFrame(pData, static_cast<LONG>(cb));
        std::memcpy(m_kept.data(), pData, cb);
        return S_OK;
    }
    STDMETHODIMP BufferCB(double, BYTE*, LONG) override { return E_NOTIMPL; }

private:
    ~PeerGrabberCallback() override = default;
    std::vector<BYTE> m_kept;
    Job m_job = Keep;
    int m_nFrame = 0;
};
