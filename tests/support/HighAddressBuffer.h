#pragma once
// A media buffer placed as high as the address space allows: in a 64-bit
// process above 4 GB, where no 32-bit integer reaches it.

#include "util/ComPtr.h"

#include <mfobjects.h>
#include <vector>

class HighAddressBuffer : public IMFMediaBuffer
{
public:
    // A sample holding one such buffer with these bytes; null when the
    // memory could not be placed above 4 GB (always so in a 32-bit process).
    static ComPtr<IMFSample> MakeSample(const std::vector<BYTE>& bytes);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength) override;
    STDMETHODIMP Unlock() override;
    STDMETHODIMP GetCurrentLength(DWORD* pcbCurrentLength) override;
    STDMETHODIMP SetCurrentLength(DWORD cbCurrentLength) override;
    STDMETHODIMP GetMaxLength(DWORD* pcbMaxLength) override;

private:
    HighAddressBuffer(BYTE* pData, DWORD cb) : m_pData(pData), m_cbMax(cb), m_cbCurrent(cb) {}
    virtual ~HighAddressBuffer();

    volatile LONG m_cRef = 1;
    BYTE* m_pData;
    DWORD m_cbMax;
    DWORD m_cbCurrent;
};
