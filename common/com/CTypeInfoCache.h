#pragma once
// The type information of one dual interface, loaded from its registered type
// library on first use and kept, with the names of its members, for the life
// of the module. Shared by every object that serves the interface's IDispatch.

#include "util/ComPtr.h"
#include "util/SlimLock.h"

#include <oaidl.h>

class CTypeInfoCache
{
public:
    CTypeInfoCache(const GUID& libid, WORD wMajor, WORD wMinor, const IID& iid)
        : m_pLibid(&libid), m_wMajor(wMajor), m_wMinor(wMinor), m_pIid(&iid)
    {
    }
    ~CTypeInfoCache();
    CTypeInfoCache(const CTypeInfoCache&) = delete;
    CTypeInfoCache& operator=(const CTypeInfoCache&) = delete;

    // Loads if needed; a failure is returned and tried again on the next call.
    // *ppTypeInfo is borrowed: it lives as long as the module.
    HRESULT Get(LCID lcid, ITypeInfo** ppTypeInfo);

    // One name that matches a cached one exactly is answered from the cache;
    // every other request goes to the type information.
    HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId);

    // The name cache alone, for the benchmark: false when the name is not in it.
    bool FindCachedName(const OLECHAR* pszName, DISPID* pDispId) const;

private:
    struct NameEntry
    {
        BSTR bstrName;
        UINT cchName;
        DISPID dispId;
    };
    static const UINT kMaxNames = 64;

    bool IsLoaded() const;
    HRESULT Load(LCID lcid);
    void BuildNameCache(ITypeInfo* pTypeInfo);
    void AddName(ITypeInfo* pTypeInfo, MEMBERID memberId);

    const GUID* m_pLibid;
    WORD m_wMajor;
    WORD m_wMinor;
    const IID* m_pIid;

    // Loading happens once under the lock; readers see only a finished cache,
    // published by m_bLoaded.
    CSlimLock m_lock;
    volatile LONG m_bLoaded = FALSE;
    ComPtr<ITypeInfo> m_pTypeInfo;  // the ITypeInfo2 form when offered
    NameEntry m_names[kMaxNames] = {};
    UINT m_cNames = 0;
};
