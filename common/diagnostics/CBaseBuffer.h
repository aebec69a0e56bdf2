#pragma once
// A growable byte block whose memory comes from the functions a derived class
// hands in.

#include <windows.h>

class CBaseBuffer
{
public:
    using FreeFn = void (*)(void* pBlock);
    // Takes the old block or null and the new size; returns the new block or null.
    using ReallocFn = void* (*)(void* pBlock, SIZE_T cbNew);

    virtual ~CBaseBuffer();
    // Frees the block; size and capacity become 0.
    virtual void ReleaseStorage();
    // True when the capacity is at least cb afterwards; a smaller block is
    // reallocated to exactly cb.
    virtual bool Reserve(LONG cb);

    // E_OUTOFMEMORY, and nothing appended, when the block cannot grow.
    HRESULT Append(const void* pv, LONG cb);
    // Exchanges the blocks, not the memory functions.
    void Swap(CBaseBuffer& other);
    // The block stays.
    void Clear() { m_cbSize = 0; }

    const BYTE* Data() const { return m_pbData; }
    BYTE* Data() { return m_pbData; }
    LONG Size() const { return m_cbSize; }
    LONG Capacity() const { return m_cbCapacity; }

    CBaseBuffer(const CBaseBuffer&) = delete;
    CBaseBuffer& operator=(const CBaseBuffer&) = delete;

protected:
    CBaseBuffer(FreeFn pfnFree, ReallocFn pfnRealloc);

private:
    BYTE* m_pbData = nullptr;
    LONG m_cbSize = 0;
    LONG m_cbCapacity = 0;
    FreeFn m_pfnFree;
    ReallocFn m_pfnRealloc;
};
