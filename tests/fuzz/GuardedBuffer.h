#pragma once
// A media buffer whose bytes end exactly where an inaccessible page begins:
// a read or write one byte past its maximum length faults at once.

#include "util/ComPtr.h"

#include <mfobjects.h>

class GuardedBuffer : public IMFMediaBuffer
{
public:
    static ComPtr<GuardedBuffer> Create(DWORD cbMax);
    // A sample holding one such buffer.
    static ComPtr<IMFSample> CreateSample(DWORD cbMax, DWORD cbCurrent);

    BYTE* Data() const { return m_pData; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength) override;
    STDMETHODIMP Unlock() override;
    STDMETHODIMP GetCurrentLength(DWORD* pcbCurrentLength) override;
    STDMETHODIMP SetCurrentLength(DWORD cbCurrentLength) override;
    STDMETHODIMP GetMaxLength(DWORD* pcbMaxLength) override;

private:
    explicit GuardedBuffer(DWORD cbMax);
    virtual ~GuardedBuffer();

    volatile LONG m_cRef = 1;
    BYTE* m_pRegion = nullptr;
    BYTE* m_pData = nullptr;
    DWORD m_cbMax = 0;
    DWORD m_cbCurrent = 0;
};
