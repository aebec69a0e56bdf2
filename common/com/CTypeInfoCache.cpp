/*
 * Serves type information and member-name lookups for one interface, reading the registered type
 * library on first use. Get calls Load until one load succeeds; Load fills the pointer and the
 * name table under the lock and sets m_bLoaded last, so later callers read both without locking.
 * GetIDsOfNames tries the name table for a single name and otherwise asks the type information.
 */
#include "com/CTypeInfoCache.h"

#include "diagnostics/Trace.h"
#include "util/ComPtr.h"

#include <cwchar>
#include <utility>

CTypeInfoCache::~CTypeInfoCache()
{
    for (UINT i = 0; i < m_cNames; ++i) SysFreeString(m_names[i].bstrName);
}

bool CTypeInfoCache::IsLoaded() const
{
    // Exchanging FALSE for FALSE changes nothing: this is a read with a full barrier, so a thread
    // that sees TRUE also sees the pointer and names stored before it.
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_bLoaded), FALSE, FALSE) != FALSE;
}

HRESULT CTypeInfoCache::Get(LCID lcid, ITypeInfo** ppTypeInfo)
{
    if (!IsLoaded())
    {
        HRESULT hr = Load(lcid);
        if (FAILED(hr)) return hr;
    }
    *ppTypeInfo = m_pTypeInfo.Get();
    return S_OK;
}

HRESULT CTypeInfoCache::Load(LCID lcid)
{
    CSlimAutoLock lock(m_lock);
    if (IsLoaded()) return S_OK;  // another thread finished first

    ComPtr<ITypeLib> pTypeLib;
    HRESULT hr = LoadRegTypeLib(*m_pLibid, m_wMajor, m_wMinor, lcid, pTypeLib.put());
    ComPtr<ITypeInfo> pTypeInfo;
    if (SUCCEEDED(hr)) hr = pTypeLib->GetTypeInfoOfGuid(*m_pIid, pTypeInfo.put());
    if (FAILED(hr))
    {
        Trace("type information not loaded, tried again on the next call (hr = 0x%08lX)\n",
              static_cast<unsigned long>(hr));
        return hr;
    }

    ComPtr<ITypeInfo2> pTypeInfo2;
    if (SUCCEEDED(pTypeInfo->QueryInterface(IID_ITypeInfo2, reinterpret_cast<void**>(pTypeInfo2.put()))))
        m_pTypeInfo = pTypeInfo2.Get();
    else
        m_pTypeInfo = std::move(pTypeInfo);
    // The names must be complete before the flag below is set, because FindCachedName walks the
    // table without the lock.
    BuildNameCache(m_pTypeInfo.Get());

    InterlockedExchange(&m_bLoaded, TRUE);
    return S_OK;
}

void CTypeInfoCache::BuildNameCache(ITypeInfo* pTypeInfo)
{
    TYPEATTR* pAttr = nullptr;
    if (FAILED(pTypeInfo->GetTypeAttr(&pAttr))) return;
    // Copied out because pAttr may not be read after ReleaseTypeAttr.
    const WORD cFuncs = pAttr->cFuncs;
    pTypeInfo->ReleaseTypeAttr(pAttr);

    for (WORD i = 0; i < cFuncs && m_cNames < kMaxNames; ++i)
    {
        FUNCDESC* pFunc = nullptr;
        if (FAILED(pTypeInfo->GetFuncDesc(i, &pFunc))) continue;
        const MEMBERID memberId = pFunc->memid;
        pTypeInfo->ReleaseFuncDesc(pFunc);
        AddName(pTypeInfo, memberId);
    }
}

// A property's get and put share one name and one DISPID: kept once.
void CTypeInfoCache::AddName(ITypeInfo* pTypeInfo, MEMBERID memberId)
{
    for (UINT i = 0; i < m_cNames; ++i)
        if (m_names[i].dispId == memberId) return;

    BSTR bstrName = nullptr;
    UINT cReturned = 0;
    if (FAILED(pTypeInfo->GetNames(memberId, &bstrName, 1, &cReturned)) || cReturned != 1 || !bstrName) return;
    // The table takes over the string, which the destructor frees; the loop in BuildNameCache
    // keeps m_cNames below kMaxNames here.
    m_names[m_cNames++] = { bstrName, SysStringLen(bstrName), memberId };
}

bool CTypeInfoCache::FindCachedName(const OLECHAR* pszName, DISPID* pDispId) const
{
    if (!pszName) return false;
    const size_t cchName = std::wcslen(pszName);
    for (UINT i = 0; i < m_cNames; ++i)
    {
        const NameEntry& entry = m_names[i];
        // The comparison is case-sensitive, so a name in another case misses here and is left to
        // ITypeInfo.
        if (entry.cchName != cchName || std::wmemcmp(entry.bstrName, pszName, cchName) != 0) continue;
        *pDispId = entry.dispId;
        return true;
    }
    return false;
}

HRESULT CTypeInfoCache::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId)
{
    ITypeInfo* pTypeInfo = nullptr;
    HRESULT hr = Get(lcid, &pTypeInfo);
    if (FAILED(hr)) return hr;
    if (cNames == 1 && rgszNames && rgDispId && FindCachedName(rgszNames[0], &rgDispId[0])) return S_OK;
    return pTypeInfo->GetIDsOfNames(rgszNames, cNames, rgDispId);
}

