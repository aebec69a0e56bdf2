#pragma once
// A host's 2-D buffer of the kind the platform does not make: it offers
// IMF2DBuffer without IMF2DBuffer2 (so Lock2D, not Lock2DSize), with rows at
// a pitch of the test's choice, either way up. Its plain Lock fails and is
// counted: a transform must never need it.

#include "com/ComUnknown.h"
#include "util/ComPtr.h"

#include <mfobjects.h>

#include <vector>

class PitchedBuffer : public ComUnknownOf<IMFMediaBuffer, IMF2DBuffer>
{
public:
    // cRows rows lPitch bytes apart (negative: bottom-up in memory), all bytes
    // set to fill; GetContiguousLength answers cbContiguous.
    static ComPtr<PitchedBuffer> Create(LONG lPitch, UINT32 cRows, DWORD cbContiguous, BYTE fill);

    BYTE* Scanline0() { return m_pScan0; }
    LONG Pitch() const { return m_lPitch; }
    LONG LockCalls() const { return m_cLockCalls; }
    LONG Locks2DHeld() const { return m_cLocks2D; }
    const std::vector<BYTE>& Bytes() const { return m_memory; }

    // IMFMediaBuffer
    STDMETHODIMP Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength) override;
    STDMETHODIMP Unlock() override { return E_UNEXPECTED; }
    STDMETHODIMP GetCurrentLength(DWORD* pcb) override;
    STDMETHODIMP SetCurrentLength(DWORD cb) override;
    STDMETHODIMP GetMaxLength(DWORD* pcb) override;

    // IMF2DBuffer
    STDMETHODIMP Lock2D(BYTE** ppbScanline0, LONG* plPitch) override;
    STDMETHODIMP Unlock2D() override;
    STDMETHODIMP GetScanline0AndPitch(BYTE** ppbScanline0, LONG* plPitch) override;
    STDMETHODIMP IsContiguousFormat(BOOL* pfIsContiguous) override;
    STDMETHODIMP GetContiguousLength(DWORD* pcbLength) override;
    STDMETHODIMP ContiguousCopyTo(BYTE*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ContiguousCopyFrom(const BYTE*, DWORD) override { return E_NOTIMPL; }

private:
    PitchedBuffer(LONG lPitch, UINT32 cRows, DWORD cbContiguous, BYTE fill);
    ~PitchedBuffer() override = default;

    std::vector<BYTE> m_memory;
    BYTE* m_pScan0;
    LONG m_lPitch;
    DWORD m_cbContiguous;
    DWORD m_cbCurrent = 0;
    volatile LONG m_cLocks2D = 0;
    volatile LONG m_cLockCalls = 0;
};
