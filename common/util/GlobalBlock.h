/*
 * Owns a GlobalAlloc block together with its locked address and the size asked for, so that an
 * address from Data stays valid until the block is freed.
 */
#pragma once
// A movable, zero-filled global memory block kept locked for its whole life.

#include <windows.h>

class CGlobalBlock
{
public:
    CGlobalBlock() = default;
    ~CGlobalBlock() { Free(); }
    CGlobalBlock(const CGlobalBlock&) = delete;
    CGlobalBlock& operator=(const CGlobalBlock&) = delete;

    HRESULT Allocate(SIZE_T cb)
    {
        // The old block goes first, so a failed allocation leaves the object empty, not with its
        // former data.
        Free();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb);
        if (!h) return E_OUTOFMEMORY;
        void* p = GlobalLock(h);
        if (!p) { GlobalFree(h); return E_OUTOFMEMORY; }
        m_hBlock = h;
        m_pData = static_cast<BYTE*>(p);
        m_cb = cb;
        return S_OK;
    }

    void Free()
    {
        if (!m_hBlock) return;
        GlobalUnlock(m_hBlock);
        GlobalFree(m_hBlock);
        m_hBlock = nullptr;
        m_pData = nullptr;
        m_cb = 0;
    }

    // Only the owners change: addresses taken from Data earlier stay valid and now belong to the
    // other object.
    void Swap(CGlobalBlock& other)
    {
        HGLOBAL h = m_hBlock; m_hBlock = other.m_hBlock; other.m_hBlock = h;
        BYTE* p = m_pData; m_pData = other.m_pData; other.m_pData = p;
        SIZE_T cb = m_cb; m_cb = other.m_cb; other.m_cb = cb;
    }

    BYTE* Data() const { return m_pData; }
    SIZE_T Size() const { return m_cb; }

private:
    HGLOBAL m_hBlock = nullptr;
    BYTE* m_pData = nullptr;
    SIZE_T m_cb = 0;
};
