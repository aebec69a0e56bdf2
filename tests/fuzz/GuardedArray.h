#pragma once
// A one- or more-dimensional array of bytes whose data ends exactly where an
// inaccessible page begins: a read of one byte more than the array's bounds
// describe faults at once. The descriptor is the platform's; the data is not
// the platform's to free, so the holder takes it back before destroying it.

#include "support/PlacedBuffer.h"

#include <windows.h>
#include <oleauto.h>

#include <vector>

class GuardedArray
{
public:
    // One bound per dimension, the first one the leftmost.
    explicit GuardedArray(const std::vector<SAFEARRAYBOUND>& bounds);
    ~GuardedArray();
    GuardedArray(const GuardedArray&) = delete;
    GuardedArray& operator=(const GuardedArray&) = delete;

    SAFEARRAY* Get() const { return m_pArray; }
    BYTE* Data() const { return m_pBuffer ? m_pBuffer->Data() : nullptr; }
    DWORD Size() const { return m_cb; }

private:
    ComPtr<PlacedBuffer> m_pBuffer;
    SAFEARRAY* m_pArray = nullptr;
    DWORD m_cb = 0;
};
