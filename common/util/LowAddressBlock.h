#pragma once
// Memory whose address fits in 31 bits, so that a 32-bit integer carries it
// whether the receiver widens it with or without sign: in a 64-bit process the
// one way to give an address to an interface that takes a LONG.

#include <windows.h>

class CLowAddressBlock
{
public:
    CLowAddressBlock() = default;
    ~CLowAddressBlock() { Free(); }
    CLowAddressBlock(const CLowAddressBlock&) = delete;
    CLowAddressBlock& operator=(const CLowAddressBlock&) = delete;

    // At least cb bytes below 2 GB; the block in hand is kept while it is
    // large enough. E_INVALIDARG for 0 bytes, E_OUTOFMEMORY when that part of
    // the address space has no room left.
    HRESULT Reserve(SIZE_T cb);
    void Free();

    BYTE* Data() const { return m_pData; }
    SIZE_T Size() const { return m_cb; }

    // True when a 32-bit integer carries the address without loss.
    static bool Fits(const void* p);

private:
    BYTE* m_pData = nullptr;
    SIZE_T m_cb = 0;
};
