// The settings store: forwarding, the store lock and the change notification.
#include "mf/MyAttributes.h"

#include <mfapi.h>

#include <cassert>
#include <new>

namespace
{
LONG CurrentThread()
{
    return static_cast<LONG>(GetCurrentThreadId());
}

LONG ReadInterlocked(volatile LONG* pValue)
{
    return InterlockedCompareExchange(pValue, 0, 0);
}
}

HRESULT MyAttributes::CreateInstance(UINT32 cInitialSize, MyAttributes** ppStore)
{
    if (!ppStore) return E_POINTER;
    *ppStore = nullptr;

    HRESULT hr = S_OK;
    MyAttributes* pStore = new (std::nothrow) MyAttributes(cInitialSize, &hr);
    if (!pStore) return E_OUTOFMEMORY;
    if (FAILED(hr))
    {
        pStore->Release();
        return hr;
    }
    *ppStore = pStore;
    return S_OK;
}

MyAttributes::MyAttributes(UINT32 cInitialSize, HRESULT* phr)
{
    *phr = MFCreateAttributes(m_pAttributes.put(), cInitialSize);
}

MyAttributes::~MyAttributes() = default;

IMFAttributes* MyAttributes::Inner() const
{
    AssertInner();
    return m_pAttributes.Get();
}

void MyAttributes::AssertInner() const
{
    assert("m_pAttributes != NULL" && m_pAttributes);
}

// Reads: forwarded without the store lock; the inner store keeps itself consistent.

HRESULT STDMETHODCALLTYPE MyAttributes::GetItem(REFGUID guidKey, PROPVARIANT* pValue)
{
    return Inner()->GetItem(guidKey, pValue);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetItemType(REFGUID guidKey, MF_ATTRIBUTE_TYPE* pType)
{
    return Inner()->GetItemType(guidKey, pType);
}

HRESULT STDMETHODCALLTYPE MyAttributes::CompareItem(REFGUID guidKey, REFPROPVARIANT Value, WINBOOL* pbResult)
{
    return Inner()->CompareItem(guidKey, Value, pbResult);
}

HRESULT STDMETHODCALLTYPE MyAttributes::Compare(IMFAttributes* pTheirs, MF_ATTRIBUTES_MATCH_TYPE MatchType,
                                                WINBOOL* pbResult)
{
    return Inner()->Compare(pTheirs, MatchType, pbResult);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetUINT32(REFGUID guidKey, UINT32* punValue)
{
    return Inner()->GetUINT32(guidKey, punValue);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetUINT64(REFGUID guidKey, UINT64* punValue)
{
    return Inner()->GetUINT64(guidKey, punValue);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetDouble(REFGUID guidKey, double* pfValue)
{
    return Inner()->GetDouble(guidKey, pfValue);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetGUID(REFGUID guidKey, GUID* pguidValue)
{
    return Inner()->GetGUID(guidKey, pguidValue);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetStringLength(REFGUID guidKey, UINT32* pcchLength)
{
    return Inner()->GetStringLength(guidKey, pcchLength);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetString(REFGUID guidKey, LPWSTR pwszValue, UINT32 cchBufSize,
                                                  UINT32* pcchLength)
{
    return Inner()->GetString(guidKey, pwszValue, cchBufSize, pcchLength);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetAllocatedString(REFGUID guidKey, LPWSTR* ppwszValue, UINT32* pcchLength)
{
    return Inner()->GetAllocatedString(guidKey, ppwszValue, pcchLength);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetBlobSize(REFGUID guidKey, UINT32* pcbBlobSize)
{
    return Inner()->GetBlobSize(guidKey, pcbBlobSize);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetBlob(REFGUID guidKey, UINT8* pBuf, UINT32 cbBufSize,
                                                UINT32* pcbBlobSize)
{
    return Inner()->GetBlob(guidKey, pBuf, cbBufSize, pcbBlobSize);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetAllocatedBlob(REFGUID guidKey, UINT8** ppBuf, UINT32* pcbSize)
{
    return Inner()->GetAllocatedBlob(guidKey, ppBuf, pcbSize);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetUnknown(REFGUID guidKey, REFIID riid, LPVOID* ppv)
{
    return Inner()->GetUnknown(guidKey, riid, ppv);
}

// Writes. A Set marks the store changed even when the inner store refuses the
// value, so the handler always re-reads what is really there. The mark comes
// after the value: a handler that clears it and then reads sees the value.
template <typename SetFn>
HRESULT MyAttributes::Set(SetFn set)
{
    // Without the lock (the call-out thread, another thread holding it) the
    // inner store still keeps itself consistent, and the claim makes the
    // holder's final unlock, or this one, notify.
    const bool bLocked = LockOrClaim();
    const HRESULT hrInner = set(Inner());
    InterlockedExchange(&m_bChanged, TRUE);
    const HRESULT hrNotify = bLocked ? UnlockStore() : ReleaseClaim();
    return FAILED(hrInner) ? hrInner : hrNotify;
}

HRESULT STDMETHODCALLTYPE MyAttributes::SetItem(REFGUID guidKey, REFPROPVARIANT Value)
{
    return Set([&](IMFAttributes* pInner) { return pInner->SetItem(guidKey, Value); });
}

// Deletions neither lock nor notify: the settings follow at the next Set.
HRESULT STDMETHODCALLTYPE MyAttributes::DeleteItem(REFGUID guidKey)
{
    return Inner()->DeleteItem(guidKey);
}

HRESULT STDMETHODCALLTYPE MyAttributes::DeleteAllItems()
{
    return Inner()->DeleteAllItems();
}

HRESULT STDMETHODCALLTYPE MyAttributes::SetUINT32(REFGUID guidKey, UINT32 unValue)
{
    return Set([&](IMFAttributes* pInner) { return pInner->SetUINT32(guidKey, unValue); });
}

HRESULT STDMETHODCALLTYPE MyAttributes::SetUINT64(REFGUID guidKey, UINT64 unValue)
{
    return Set([&](IMFAttributes* pInner) { return pInner->SetUINT64(guidKey, unValue); });
}

HRESULT STDMETHODCALLTYPE MyAttributes::SetDouble(REFGUID guidKey, double fValue)
{
    return Set([&](IMFAttributes* pInner) { return pInner->SetDouble(guidKey, fValue); });
}

HRESULT STDMETHODCALLTYPE MyAttributes::SetGUID(REFGUID guidKey, REFGUID guidValue)
{
    return Set([&](IMFAttributes* pInner) { return pInner->SetGUID(guidKey, guidValue); });
}

HRESULT STDMETHODCALLTYPE MyAttributes::SetString(REFGUID guidKey, LPCWSTR wszValue)
{
    return Set([&](IMFAttributes* pInner) { return pInner->SetString(guidKey, wszValue); });
}

HRESULT STDMETHODCALLTYPE MyAttributes::SetBlob(REFGUID guidKey, const UINT8* pBuf, UINT32 cbBufSize)
{
    return Set([&](IMFAttributes* pInner) { return pInner->SetBlob(guidKey, pBuf, cbBufSize); });
}

HRESULT STDMETHODCALLTYPE MyAttributes::SetUnknown(REFGUID guidKey, IUnknown* pUnknown)
{
    return Set([&](IMFAttributes* pInner) { return pInner->SetUnknown(guidKey, pUnknown); });
}

// The store lock

bool MyAttributes::LockOrClaim()
{
    AssertInner();
    // Claimed before entering, so a thread that is leaving sees this one.
    InterlockedIncrement(&m_cLockClaims);
    if (ReadInterlocked(&m_dwCallOutThread) != CurrentThread()) m_csStore.Lock();
    else if (!m_csStore.TryLock()) return false;
    InterlockedExchange(&m_dwOwnerThread, CurrentThread());
    ++m_cOwnerDepth;
    return true;
}

HRESULT MyAttributes::ReleaseClaim()
{
    // Any claim left (an outer hold of this thread, another thread's hold, or
    // a thread about to enter) leaves the notification to the final release
    // of that claim; m_bChanged stays set for it.
    if (InterlockedDecrement(&m_cLockClaims) != 0) return S_OK;
    if (!ReadInterlocked(&m_bChanged)) return S_OK;
    // The callback may have released the store: no member access from here.
    return NotifyCallback();
}

HRESULT STDMETHODCALLTYPE MyAttributes::LockStore()
{
    if (LockOrClaim()) return S_OK;
    ReleaseClaim();
    return HRESULT_FROM_WIN32(ERROR_POSSIBLE_DEADLOCK);
}

HRESULT STDMETHODCALLTYPE MyAttributes::UnlockStore()
{
    AssertInner();
    // Only the holder may leave; an unbalanced call must not corrupt the lock.
    if (ReadInterlocked(&m_dwOwnerThread) != CurrentThread()) return HRESULT_FROM_WIN32(ERROR_NOT_OWNER);
    if (--m_cOwnerDepth == 0) InterlockedExchange(&m_dwOwnerThread, 0);
    m_csStore.Unlock();
    return ReleaseClaim();
}

void MyAttributes::SetCallOutThread(DWORD dwThreadId)
{
    InterlockedExchange(&m_dwCallOutThread, static_cast<LONG>(dwThreadId));
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetCount(UINT32* pcItems)
{
    return Inner()->GetCount(pcItems);
}

HRESULT STDMETHODCALLTYPE MyAttributes::GetItemByIndex(UINT32 unIndex, GUID* pguidKey, PROPVARIANT* pValue)
{
    return Inner()->GetItemByIndex(unIndex, pguidKey, pValue);
}

HRESULT STDMETHODCALLTYPE MyAttributes::CopyAllItems(IMFAttributes* pDest)
{
    return Inner()->CopyAllItems(pDest);
}

// The owner link

void MyAttributes::ClearChanged()
{
    AssertInner();
    InterlockedExchange(&m_bChanged, FALSE);
}

LONG MyAttributes::LockClaims()
{
    return ReadInterlocked(&m_cLockClaims);
}

void MyAttributes::SetCallback(MyAttributesCallback* pCallback)
{
    AssertInner();
    AcquireSRWLockExclusive(&m_linkLock);
    m_pCallback = pCallback;
    while (NotifyingOnOtherThreads())
        SleepConditionVariableSRW(&m_notifyDone, &m_linkLock, INFINITE, 0);
    ReleaseSRWLockExclusive(&m_linkLock);
}

// Under m_linkLock: a notification to a callback other than the current one
// is still running on another thread.
bool MyAttributes::NotifyingOnOtherThreads() const
{
    const DWORD dwSelf = GetCurrentThreadId();
    for (const NotifyFrame* pFrame = m_pNotifying; pFrame; pFrame = pFrame->pNext)
    {
        if (pFrame->dwThreadId != dwSelf && pFrame->pCallback != m_pCallback) return true;
    }
    return false;
}

HRESULT MyAttributes::NotifyCallback()
{
    NotifyFrame frame = {GetCurrentThreadId(), nullptr, nullptr, false};
    if (!BeginNotify(&frame)) return S_OK;

    // The callback may drop the last outside reference to the store, and its
    // own last reference may go at the end of the notification.
    AddRef();
    const HRESULT hr = frame.pCallback->OnAttributesChanged();
    EndNotify(&frame);
    if (frame.bHeld) frame.pCallback->ReleaseAfterNotification();
    Release();
    // Only a failure is passed on: a success code of the callback says nothing to the caller.
    return FAILED(hr) ? hr : S_OK;
}

// Reads the callback and records the notification in one step, so that
// SetCallback either sees it running or this thread sees the new callback.
bool MyAttributes::BeginNotify(NotifyFrame* pFrame)
{
    AcquireSRWLockExclusive(&m_linkLock);
    pFrame->pCallback = m_pCallback;
    // An owner whose last reference has gone is being destroyed: it is told nothing.
    if (pFrame->pCallback)
    {
        const auto hold = pFrame->pCallback->AddRefForNotification();
        if (hold == MyAttributesCallback::NotificationHold::Refused) pFrame->pCallback = nullptr;
        pFrame->bHeld = hold == MyAttributesCallback::NotificationHold::Taken;
    }
    if (pFrame->pCallback)
    {
        pFrame->pNext = m_pNotifying;
        m_pNotifying = pFrame;
    }
    ReleaseSRWLockExclusive(&m_linkLock);
    return pFrame->pCallback != nullptr;
}

void MyAttributes::EndNotify(NotifyFrame* pFrame)
{
    AcquireSRWLockExclusive(&m_linkLock);
    NotifyFrame** ppLink = &m_pNotifying;
    while (*ppLink != pFrame) ppLink = &(*ppLink)->pNext;
    *ppLink = pFrame->pNext;
    ReleaseSRWLockExclusive(&m_linkLock);
    WakeAllConditionVariable(&m_notifyDone);
}
