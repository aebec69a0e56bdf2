#pragma once
// A media buffer over memory of its own, placed where a test needs it: its
// bytes ending exactly where an inaccessible page begins (a read or write one
// byte past its maximum length faults at once), or as high as the address
// space allows (in a 64-bit process above 4 GB, where no 32-bit integer
// reaches it).

#include "com/ComUnknown.h"
#include "util/ComPtr.h"

#include <mfobjects.h>

#include <vector>

class PlacedBuffer : public ComUnknown<IMFMediaBuffer>
{
public:
    // Null when the memory cannot be had.
    static ComPtr<PlacedBuffer> CreateGuarded(DWORD cbMax);
    // A sample holding one guarded buffer, its first cbCurrent bytes a pattern.
    static ComPtr<IMFSample> CreateGuardedSample(DWORD cbMax, DWORD cbCurrent);
    // A sample holding one buffer with these bytes placed high; null when the
    // memory could not be placed above 4 GB (always so in a 32-bit process).
    static ComPtr<IMFSample> CreateHighSample(const std::vector<BYTE>& bytes);

    BYTE* Data() const { return m_pData; }

    STDMETHODIMP Lock(BYTE** ppbBuffer, DWORD* pcbMaxLength, DWORD* pcbCurrentLength) override;
    STDMETHODIMP Unlock() override { return S_OK; }
    STDMETHODIMP GetCurrentLength(DWORD* pcbCurrentLength) override;
    STDMETHODIMP SetCurrentLength(DWORD cbCurrentLength) override;
    STDMETHODIMP GetMaxLength(DWORD* pcbMaxLength) override;

private:
    PlacedBuffer(BYTE* pRegion, BYTE* pData, DWORD cbMax) : m_pRegion(pRegion), m_pData(pData), m_cbMax(cbMax) {}
    ~PlacedBuffer() override;
    static ComPtr<IMFSample> HoldInSample(PlacedBuffer* pBuffer);

    BYTE* m_pRegion;
    BYTE* m_pData;
    DWORD m_cbMax;
    DWORD m_cbCurrent = 0;
};
