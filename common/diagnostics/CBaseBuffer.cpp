/*
 * Grows and frees one byte block through two function pointers supplied by the derived class.
 * Append reserves exactly the size it needs and then copies, so each append beyond the capacity
 * reallocates.
 */
#include "diagnostics/CBaseBuffer.h"

#include <cstring>

CBaseBuffer::CBaseBuffer(FreeFn pfnFree, ReallocFn pfnRealloc)
    : m_pfnFree(pfnFree), m_pfnRealloc(pfnRealloc)
{
}

CBaseBuffer::~CBaseBuffer()
{
    // Named explicitly because overrides are gone by now; after a derived destructor has released
    // the block, this finds null.
    CBaseBuffer::ReleaseStorage();
}

void CBaseBuffer::ReleaseStorage()
{
    if (m_pbData) m_pfnFree(m_pbData);
    m_pbData = nullptr;
    m_cbSize = 0;
    m_cbCapacity = 0;
}

bool CBaseBuffer::Reserve(LONG cb)
{
    if (cb <= m_cbCapacity) return true;
    // Kept in a separate pointer so that a failed reallocation leaves the old block owned and
    // intact.
    void* pNew = m_pfnRealloc(m_pbData, static_cast<SIZE_T>(cb));
    if (!pNew) return false;
    m_pbData = static_cast<BYTE*>(pNew);
    m_cbCapacity = cb;
    return true;
}

HRESULT CBaseBuffer::Append(const void* pv, LONG cb)
{
    if (cb < 0) return E_INVALIDARG;
    if (cb == 0) return S_OK;
    if (!pv) return E_POINTER;
    // Compared by subtraction, since the sum itself could overflow a LONG.
    if (cb > MAXLONG - m_cbSize) return E_OUTOFMEMORY;
    if (!Reserve(m_cbSize + cb)) return E_OUTOFMEMORY;
    std::memcpy(m_pbData + m_cbSize, pv, static_cast<size_t>(cb));
    m_cbSize += cb;
    return S_OK;
}

void CBaseBuffer::Swap(CBaseBuffer& other)
{
    BYTE* pb = m_pbData; m_pbData = other.m_pbData; other.m_pbData = pb;
    LONG cb = m_cbSize; m_cbSize = other.m_cbSize; other.m_cbSize = cb;
    cb = m_cbCapacity; m_cbCapacity = other.m_cbCapacity; other.m_cbCapacity = cb;
}
