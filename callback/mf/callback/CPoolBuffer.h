#pragma once
// A media buffer of the transform's own, for the frames it provides to the
// host: the pool that made it holds one reference, and the buffer is free
// for the next frame once that is the only one left (downstream has let go
// of every sample over it).

#include "com/ComObject.h"

#include <mfobjects.h>

class CPoolBuffer : public ComObject<IMFMediaBuffer>
{
public:
    // cbMax bytes, 64-byte aligned, not cleared; one reference.
    static HRESULT Create(DWORD cbMax, CPoolBuffer** ppBuffer);

    // Only the pool holds it (its one reference): nobody else can take one.
    bool IsFree();

    // IMFMediaBuffer: the memory is fixed; Lock never fails and may be nested.
    HRESULT STDMETHODCALLTYPE Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;
    HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD* pcbCurrentLength) override;
    HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD cbCurrentLength) override;
    HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* pcbMaxLength) override;

private:
    CPoolBuffer(BYTE* pData, DWORD cbMax) : m_pData(pData), m_cbMax(cbMax) {}
    ~CPoolBuffer() override;

    BYTE* const m_pData;
    const DWORD m_cbMax;
    // Set by whoever fills the buffer, read by downstream on its own thread.
    volatile LONG m_cbCurrent = 0;
};
