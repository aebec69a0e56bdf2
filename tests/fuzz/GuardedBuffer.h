#pragma once
// A media buffer whose bytes end exactly where an inaccessible page begins:
// a read or write one byte past its maximum length faults at once.

#include "support/TestMediaBuffer.h"
#include "util/ComPtr.h"

#include <mfobjects.h>

class GuardedBuffer : public TestMediaBuffer
{
public:
    static ComPtr<GuardedBuffer> Create(DWORD cbMax);
    // A sample holding one such buffer.
    static ComPtr<IMFSample> CreateSample(DWORD cbMax, DWORD cbCurrent);

    BYTE* Data() const { return m_pData; }

    STDMETHODIMP Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength) override;
    STDMETHODIMP Unlock() override;
    STDMETHODIMP GetCurrentLength(DWORD* pcbCurrentLength) override;
    STDMETHODIMP SetCurrentLength(DWORD cbCurrentLength) override;
    STDMETHODIMP GetMaxLength(DWORD* pcbMaxLength) override;

private:
    explicit GuardedBuffer(DWORD cbMax);
    ~GuardedBuffer() override;

    BYTE* m_pRegion = nullptr;
    BYTE* m_pData = nullptr;
    DWORD m_cbMax = 0;
    DWORD m_cbCurrent = 0;
};
