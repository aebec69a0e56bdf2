#include "util/LowAddressBlock.h"

namespace
{
// The highest address a positive LONG reaches.
const UINT_PTR kLimit = 0x7FFFFFFF;

UINT_PTR RoundUp(UINT_PTR value, UINT_PTR granularity)
{
    return (value + granularity - 1) / granularity * granularity;
}

// VirtualAlloc chooses addresses anywhere, so the free regions below the
// limit are walked and the block is placed into the first that holds it. A
// region taken by another thread meanwhile just fails and the walk goes on.
BYTE* AllocateBelowLimit(SIZE_T cb)
{
    SYSTEM_INFO si = {};
    GetSystemInfo(&si);
    const UINT_PTR granularity = si.dwAllocationGranularity ? si.dwAllocationGranularity : 0x10000;
    UINT_PTR address = RoundUp(reinterpret_cast<UINT_PTR>(si.lpMinimumApplicationAddress), granularity);
    while (address < kLimit && cb <= kLimit + 1 - address)
    {
        MEMORY_BASIC_INFORMATION mbi = {};
        if (!VirtualQuery(reinterpret_cast<void*>(address), &mbi, sizeof(mbi))) return nullptr;
        const UINT_PTR regionEnd = reinterpret_cast<UINT_PTR>(mbi.BaseAddress) + mbi.RegionSize;
        if (mbi.State == MEM_FREE && regionEnd - address >= cb)
        {
            void* p = VirtualAlloc(reinterpret_cast<void*>(address), cb, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
            if (p && CLowAddressBlock::Fits(static_cast<BYTE*>(p) + cb - 1)) return static_cast<BYTE*>(p);
            if (p) VirtualFree(p, 0, MEM_RELEASE);
        }
        address = RoundUp(regionEnd > address ? regionEnd : address + granularity, granularity);
    }
    return nullptr;
}
}

HRESULT CLowAddressBlock::Reserve(SIZE_T cb)
{
    if (m_pData && m_cb >= cb) return S_OK;
    Free();
    if (cb == 0) return E_INVALIDARG;
    if (cb > kLimit) return E_OUTOFMEMORY;
    BYTE* p = AllocateBelowLimit(cb);
    if (!p) return E_OUTOFMEMORY;
    m_pData = p;
    m_cb = cb;
    return S_OK;
}

void CLowAddressBlock::Free()
{
    if (m_pData) VirtualFree(m_pData, 0, MEM_RELEASE);
    m_pData = nullptr;
    m_cb = 0;
}

bool CLowAddressBlock::Fits(const void* p)
{
    return reinterpret_cast<UINT_PTR>(p) <= kLimit;
}
