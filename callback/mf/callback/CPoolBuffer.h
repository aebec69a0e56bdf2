#pragma once
// A media buffer of the transform's own, for the frames it provides to the
// host: the pool that made it holds one reference, and the buffer is free
// for the next frame once that is the only one left (downstream has let go
// of every sample over it).

#include "mf/BaseObject.h"

#include <mfobjects.h>

class CPoolBuffer : public MediaFoundationSamples::BaseObject, public IMFMediaBuffer
{
public:
    // cbMax bytes, 64-byte aligned, not cleared; one reference.
    static HRESULT Create(DWORD cbMax, CPoolBuffer** ppBuffer);

    // Only the pool holds it.
    bool IsFree() const;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMFMediaBuffer: the memory is fixed; Lock never fails and may be nested.
    HRESULT STDMETHODCALLTYPE Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;
    HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD* pcbCurrentLength) override;
    HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD cbCurrentLength) override;
    HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* pcbMaxLength) override;

private:
    CPoolBuffer(BYTE* pData, DWORD cbMax) : m_pData(pData), m_cbMax(cbMax) {}
    ~CPoolBuffer() override;
    CPoolBuffer(const CPoolBuffer&) = delete;
    CPoolBuffer& operator=(const CPoolBuffer&) = delete;

    volatile LONG m_cRef = 1;
    BYTE* const m_pData;
    const DWORD m_cbMax;
    // Set by whoever fills the buffer, read by downstream on its own thread.
    volatile LONG m_cbCurrent = 0;
};
