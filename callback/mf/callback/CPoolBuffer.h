#pragma once
// A media buffer of the transform's own over fixed memory: the frames it
// provides to the host, and the stage's private frames when they must lie
// below 2 GB. A pool that holds one keeps one reference, and the buffer is
// free for the next frame once that is the only one left (downstream has let
// go of every sample over it).

#include "com/ComObject.h"
#include "util/LowAddressBlock.h"

#include <mfobjects.h>

// Where a buffer's memory lies.
enum class BufferPlacement
{
    Anywhere,
    // Below 2 GB, where the 32-bit address form reaches it in a 64-bit
    // process; anywhere when none is left there.
    LowPreferred,
};

class CPoolBuffer : public ComObject<IMFMediaBuffer>
{
public:
    // cbMax bytes, 64-byte aligned, not cleared; one reference.
    static HRESULT Create(DWORD cbMax, BufferPlacement placement, CPoolBuffer** ppBuffer);

    // Only the pool holds it (its one reference): nobody else can take one.
    bool IsFree();
    // Its memory lies below 2 GB.
    bool IsLow() const { return CLowAddressBlock::Fits(m_pData); }

    // IMFMediaBuffer: the memory is fixed; Lock never fails and may be nested.
    HRESULT STDMETHODCALLTYPE Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;
    HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD* pcbCurrentLength) override;
    HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD cbCurrentLength) override;
    HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* pcbMaxLength) override;

private:
    explicit CPoolBuffer(DWORD cbMax) : m_cbMax(cbMax) {}
    ~CPoolBuffer() override;
    HRESULT Allocate(BufferPlacement placement);

    CLowAddressBlock m_low;    // the memory, when it lies below 2 GB
    BYTE* m_pData = nullptr;   // in m_low, or aligned heap memory
    const DWORD m_cbMax;
    // Set by whoever fills the buffer, read by downstream on its own thread.
    volatile LONG m_cbCurrent = 0;
};
