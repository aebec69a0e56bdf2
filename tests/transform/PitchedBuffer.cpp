/*
 * Keeps rows in one vector and hands out the address of the top row with a signed pitch, so
 * callers step from row to row by adding the pitch whichever way up the memory is. Lock2D and
 * Unlock2D keep a count of locks held, while plain Lock only counts the attempt and fails. Tests
 * can read both counts afterwards.
 */
#include "transform/PitchedBuffer.h"

#include <mferror.h>
#include <new>

ComPtr<PitchedBuffer> PitchedBuffer::Create(LONG lPitch, UINT32 cRows, DWORD cbContiguous, BYTE fill)
{
    ComPtr<PitchedBuffer> p;
    p.Attach(new (std::nothrow) PitchedBuffer(lPitch, cRows, cbContiguous, fill));
    return p;
}

PitchedBuffer::PitchedBuffer(LONG lPitch, UINT32 cRows, DWORD cbContiguous, BYTE fill)
    : m_memory(static_cast<size_t>(lPitch < 0 ? -lPitch : lPitch) * cRows, fill),
      m_lPitch(lPitch),
      m_cbContiguous(cbContiguous)
{
    // Scan line 0 is the top row: the last one in memory when bottom-up.
    m_pScan0 = m_memory.data() + (lPitch < 0 ? static_cast<size_t>(-lPitch) * (cRows - 1) : 0);
}

STDMETHODIMP PitchedBuffer::Lock(BYTE**, DWORD*, DWORD*)
{
    InterlockedIncrement(&m_cLockCalls);
    return E_FAIL;
}

STDMETHODIMP PitchedBuffer::GetCurrentLength(DWORD* pcb)
{
    if (!pcb) return E_POINTER;
    *pcb = m_cbCurrent;
    return S_OK;
}

STDMETHODIMP PitchedBuffer::SetCurrentLength(DWORD cb)
{
    if (cb > m_memory.size()) return E_INVALIDARG;
    m_cbCurrent = cb;
    return S_OK;
}

STDMETHODIMP PitchedBuffer::GetMaxLength(DWORD* pcb)
{
    if (!pcb) return E_POINTER;
    *pcb = static_cast<DWORD>(m_memory.size());
    return S_OK;
}

STDMETHODIMP PitchedBuffer::Lock2D(BYTE** ppbScanline0, LONG* plPitch)
{
    InterlockedIncrement(&m_cLocks2D);
    return GetScanline0AndPitch(ppbScanline0, plPitch);
}

STDMETHODIMP PitchedBuffer::Unlock2D()
{
    // An unlock without a lock is refused, so the count cannot drop below zero.
    if (m_cLocks2D == 0) return MF_E_INVALIDREQUEST;
    InterlockedDecrement(&m_cLocks2D);
    return S_OK;
}

STDMETHODIMP PitchedBuffer::GetScanline0AndPitch(BYTE** ppbScanline0, LONG* plPitch)
{
    if (!ppbScanline0 || !plPitch) return E_POINTER;
    *ppbScanline0 = m_pScan0;
    *plPitch = m_lPitch;
    return S_OK;
}

STDMETHODIMP PitchedBuffer::IsContiguousFormat(BOOL* pfIsContiguous)
{
    if (!pfIsContiguous) return E_POINTER;
    *pfIsContiguous = FALSE;
    return S_OK;
}

STDMETHODIMP PitchedBuffer::GetContiguousLength(DWORD* pcbLength)
{
    if (!pcbLength) return E_POINTER;
    *pcbLength = m_cbContiguous;
    return S_OK;
}
