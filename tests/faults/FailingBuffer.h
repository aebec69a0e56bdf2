#pragma once
// A host's media buffer whose Lock fails once, then behaves like the memory
// buffer it wraps.

#include "com/ComUnknown.h"
#include "util/ComPtr.h"

#include <mfobjects.h>

class FailingBuffer : public ComUnknown<IMFMediaBuffer>
{
public:
    // A sample holding one such buffer of cb bytes, filled with bytes.
    static ComPtr<IMFSample> CreateSample(DWORD cb, BYTE fill);

    STDMETHODIMP Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength) override;
    STDMETHODIMP Unlock() override { return m_pInner->Unlock(); }
    STDMETHODIMP GetCurrentLength(DWORD* pcb) override { return m_pInner->GetCurrentLength(pcb); }
    STDMETHODIMP SetCurrentLength(DWORD cb) override { return m_pInner->SetCurrentLength(cb); }
    STDMETHODIMP GetMaxLength(DWORD* pcb) override { return m_pInner->GetMaxLength(pcb); }

private:
    explicit FailingBuffer(IMFMediaBuffer* pInner) : m_pInner(pInner) {}
    ~FailingBuffer() override = default;

    volatile LONG m_bFailNext = TRUE;
    ComPtr<IMFMediaBuffer> m_pInner;
};
