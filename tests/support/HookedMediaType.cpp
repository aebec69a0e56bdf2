/*
 * Forwards each media type call to a real type by way of Real(), which first runs the armed hook,
 * if there is one. The hook therefore acts before the real type sees the call, and the caller gets
 * an answer that reflects what the hook changed. Arguments and results pass through as they are.
 * QueryInterface does not go through Real(), so asking for an interface leaves the hook armed.
 */
#include "support/HookedMediaType.h"

#include <new>

// Gives an empty pointer when the allocation fails.
ComPtr<HookedMediaType> HookedMediaType::Create(IMFMediaType* pReal)
{
    ComPtr<HookedMediaType> p;
    p.Attach(new (std::nothrow) HookedMediaType(pReal));
    return p;
}

// The returned pointer carries no reference of its own; m_pReal keeps the type alive for the
// forwarded call.
IMFMediaType* HookedMediaType::Real()
{
    if (m_hook)
    {
        std::function<void()> hook = std::move(m_hook);
        // Cleared before the hook runs, so a hook that calls this type does not start itself
        // again, and one that calls Arm stays armed for the next call. A moved-from std::function
        // may still hold a target, hence the explicit null.
        m_hook = nullptr;
        hook();
    }
    return m_pReal.Get();
}

STDMETHODIMP HookedMediaType::GetItem(REFGUID key, PROPVARIANT* pValue)
{
    return Real()->GetItem(key, pValue);
}

STDMETHODIMP HookedMediaType::GetItemType(REFGUID key, MF_ATTRIBUTE_TYPE* pType)
{
    return Real()->GetItemType(key, pType);
}

STDMETHODIMP HookedMediaType::CompareItem(REFGUID key, REFPROPVARIANT value, BOOL* pbResult)
{
    return Real()->CompareItem(key, value, pbResult);
}

// Only this side is unwrapped. If pTheirs is a hooked type as well, calls the real type makes on
// it can run its own hook.
STDMETHODIMP HookedMediaType::Compare(IMFAttributes* pTheirs, MF_ATTRIBUTES_MATCH_TYPE type, BOOL* pbResult)
{
    return Real()->Compare(pTheirs, type, pbResult);
}

STDMETHODIMP HookedMediaType::GetUINT32(REFGUID key, UINT32* pValue)
{
    return Real()->GetUINT32(key, pValue);
}

STDMETHODIMP HookedMediaType::GetUINT64(REFGUID key, UINT64* pValue)
{
    return Real()->GetUINT64(key, pValue);
}

STDMETHODIMP HookedMediaType::GetDouble(REFGUID key, double* pValue)
{
    return Real()->GetDouble(key, pValue);
}

STDMETHODIMP HookedMediaType::GetGUID(REFGUID key, GUID* pValue)
{
    return Real()->GetGUID(key, pValue);
}

// When a caller asks for the length first, the hook runs here, so it can change the string between
// this call and the GetString that follows.
STDMETHODIMP HookedMediaType::GetStringLength(REFGUID key, UINT32* pcch)
{
    return Real()->GetStringLength(key, pcch);
}

STDMETHODIMP HookedMediaType::GetString(REFGUID key, LPWSTR pwsz, UINT32 cch, UINT32* pcch)
{
    return Real()->GetString(key, pwsz, cch, pcch);
}

STDMETHODIMP HookedMediaType::GetAllocatedString(REFGUID key, LPWSTR* ppwsz, UINT32* pcch)
{
    return Real()->GetAllocatedString(key, ppwsz, pcch);
}

STDMETHODIMP HookedMediaType::GetBlobSize(REFGUID key, UINT32* pcb)
{
    return Real()->GetBlobSize(key, pcb);
}

STDMETHODIMP HookedMediaType::GetBlob(REFGUID key, UINT8* pBuf, UINT32 cb, UINT32* pcb)
{
    return Real()->GetBlob(key, pBuf, cb, pcb);
}

// The real type allocates the memory, and the caller frees it with CoTaskMemFree as it would
// without the wrapper.
STDMETHODIMP HookedMediaType::GetAllocatedBlob(REFGUID key, UINT8** ppBuf, UINT32* pcb)
{
    return Real()->GetAllocatedBlob(key, ppBuf, pcb);
}

STDMETHODIMP HookedMediaType::GetUnknown(REFGUID key, REFIID riid, LPVOID* ppv)
{
    return Real()->GetUnknown(key, riid, ppv);
}

STDMETHODIMP HookedMediaType::SetItem(REFGUID key, REFPROPVARIANT value)
{
    return Real()->SetItem(key, value);
}

STDMETHODIMP HookedMediaType::DeleteItem(REFGUID key)
{
    return Real()->DeleteItem(key);
}

// The hook still sees the items, since the deletion comes after it.
STDMETHODIMP HookedMediaType::DeleteAllItems()
{
    return Real()->DeleteAllItems();
}

STDMETHODIMP HookedMediaType::SetUINT32(REFGUID key, UINT32 value)
{
    return Real()->SetUINT32(key, value);
}

STDMETHODIMP HookedMediaType::SetUINT64(REFGUID key, UINT64 value)
{
    return Real()->SetUINT64(key, value);
}

STDMETHODIMP HookedMediaType::SetDouble(REFGUID key, double value)
{
    return Real()->SetDouble(key, value);
}

STDMETHODIMP HookedMediaType::SetGUID(REFGUID key, REFGUID value)
{
    return Real()->SetGUID(key, value);
}

STDMETHODIMP HookedMediaType::SetString(REFGUID key, LPCWSTR pwsz)
{
    return Real()->SetString(key, pwsz);
}

STDMETHODIMP HookedMediaType::SetBlob(REFGUID key, const UINT8* pBuf, UINT32 cb)
{
    return Real()->SetBlob(key, pBuf, cb);
}

STDMETHODIMP HookedMediaType::SetUnknown(REFGUID key, IUnknown* pUnknown)
{
    return Real()->SetUnknown(key, pUnknown);
}

// A hook that fires here runs before the store is locked.
STDMETHODIMP HookedMediaType::LockStore()
{
    return Real()->LockStore();
}

// A hook armed while the store is locked and fired here runs with the lock still held.
STDMETHODIMP HookedMediaType::UnlockStore()
{
    return Real()->UnlockStore();
}

STDMETHODIMP HookedMediaType::GetCount(UINT32* pcItems)
{
    return Real()->GetCount(pcItems);
}

STDMETHODIMP HookedMediaType::GetItemByIndex(UINT32 index, GUID* pKey, PROPVARIANT* pValue)
{
    return Real()->GetItemByIndex(index, pKey, pValue);
}

// The destination receives the real type's items; the hook is not copied with them.
STDMETHODIMP HookedMediaType::CopyAllItems(IMFAttributes* pDest)
{
    return Real()->CopyAllItems(pDest);
}

STDMETHODIMP HookedMediaType::GetMajorType(GUID* pguidMajorType)
{
    return Real()->GetMajorType(pguidMajorType);
}

STDMETHODIMP HookedMediaType::IsCompressedFormat(BOOL* pfCompressed)
{
    return Real()->IsCompressedFormat(pfCompressed);
}

STDMETHODIMP HookedMediaType::IsEqual(IMFMediaType* pIMediaType, DWORD* pdwFlags)
{
    return Real()->IsEqual(pIMediaType, pdwFlags);
}

STDMETHODIMP HookedMediaType::GetRepresentation(GUID guidRepresentation, LPVOID* ppvRepresentation)
{
    return Real()->GetRepresentation(guidRepresentation, ppvRepresentation);
}

// Goes to the same real type that made the representation, so allocation and release stay paired.
STDMETHODIMP HookedMediaType::FreeRepresentation(GUID guidRepresentation, LPVOID pvRepresentation)
{
    return Real()->FreeRepresentation(guidRepresentation, pvRepresentation);
}
