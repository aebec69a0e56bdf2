#pragma once
// The settings store: an IMFAttributes wrapper around an ordinary attribute
// store, with a recursive lock of its own and a change notification. After a
// Set operation, as soon as nobody holds the store lock at any depth, the
// releasing thread calls its MyAttributesCallback, outside the lock. The Set
// (or UnlockStore) that ran the notification returns the callback's failure;
// the value is stored all the same.

#include "com/ComObject.h"
#include "mf/MyAttributesCallback.h"
#include "util/ComPtr.h"
#include "util/CriticalSection.h"

#include <mfobjects.h>

// A host may hold the store alone, after the transform is gone; every call
// on it runs this module's code, so the store holds a module count.
class MyAttributes : public ComObject<IMFAttributes>
{
public:
    // The store with one reference, its inner store made with the given size
    // hint. E_POINTER, E_OUTOFMEMORY, or the failure of MFCreateAttributes.
    static HRESULT CreateInstance(UINT32 cInitialSize, MyAttributes** ppStore);

    // IMFAttributes, in slot order
    HRESULT STDMETHODCALLTYPE GetItem(REFGUID guidKey, PROPVARIANT* pValue) override;
    HRESULT STDMETHODCALLTYPE GetItemType(REFGUID guidKey, MF_ATTRIBUTE_TYPE* pType) override;
    HRESULT STDMETHODCALLTYPE CompareItem(REFGUID guidKey, REFPROPVARIANT Value, WINBOOL* pbResult) override;
    HRESULT STDMETHODCALLTYPE Compare(IMFAttributes* pTheirs, MF_ATTRIBUTES_MATCH_TYPE MatchType, WINBOOL* pbResult) override;
    HRESULT STDMETHODCALLTYPE GetUINT32(REFGUID guidKey, UINT32* punValue) override;
    HRESULT STDMETHODCALLTYPE GetUINT64(REFGUID guidKey, UINT64* punValue) override;
    HRESULT STDMETHODCALLTYPE GetDouble(REFGUID guidKey, double* pfValue) override;
    HRESULT STDMETHODCALLTYPE GetGUID(REFGUID guidKey, GUID* pguidValue) override;
    HRESULT STDMETHODCALLTYPE GetStringLength(REFGUID guidKey, UINT32* pcchLength) override;
    HRESULT STDMETHODCALLTYPE GetString(REFGUID guidKey, LPWSTR pwszValue, UINT32 cchBufSize,
                                        UINT32* pcchLength) override;
    HRESULT STDMETHODCALLTYPE GetAllocatedString(REFGUID guidKey, LPWSTR* ppwszValue, UINT32* pcchLength) override;
    HRESULT STDMETHODCALLTYPE GetBlobSize(REFGUID guidKey, UINT32* pcbBlobSize) override;
    HRESULT STDMETHODCALLTYPE GetBlob(REFGUID guidKey, UINT8* pBuf, UINT32 cbBufSize, UINT32* pcbBlobSize) override;
    HRESULT STDMETHODCALLTYPE GetAllocatedBlob(REFGUID guidKey, UINT8** ppBuf, UINT32* pcbSize) override;
    HRESULT STDMETHODCALLTYPE GetUnknown(REFGUID guidKey, REFIID riid, LPVOID* ppv) override;
    HRESULT STDMETHODCALLTYPE SetItem(REFGUID guidKey, REFPROPVARIANT Value) override;
    HRESULT STDMETHODCALLTYPE DeleteItem(REFGUID guidKey) override;
    HRESULT STDMETHODCALLTYPE DeleteAllItems() override;
    HRESULT STDMETHODCALLTYPE SetUINT32(REFGUID guidKey, UINT32 unValue) override;
    HRESULT STDMETHODCALLTYPE SetUINT64(REFGUID guidKey, UINT64 unValue) override;
    HRESULT STDMETHODCALLTYPE SetDouble(REFGUID guidKey, double fValue) override;
    HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guidKey, REFGUID guidValue) override;
    HRESULT STDMETHODCALLTYPE SetString(REFGUID guidKey, LPCWSTR wszValue) override;
    HRESULT STDMETHODCALLTYPE SetBlob(REFGUID guidKey, const UINT8* pBuf, UINT32 cbBufSize) override;
    HRESULT STDMETHODCALLTYPE SetUnknown(REFGUID guidKey, IUnknown* pUnknown) override;
    // The wrapper's own recursive lock, not the inner store's. It comes
    // before every lock of the owner: a host may hold it while it calls the
    // owner. So the thread that calls out of the owner with the owner's locks
    // held (SetCallOutThread) never waits for it: there LockStore gives
    // HRESULT_FROM_WIN32(ERROR_POSSIBLE_DEADLOCK) while another thread holds
    // it, and a Set goes to the inner store without it.
    HRESULT STDMETHODCALLTYPE LockStore() override;
    // Leaves the lock; the last holder out notifies when something changed,
    // and returns the notification's failure. A thread that does not hold the
    // lock gets HRESULT_FROM_WIN32(ERROR_NOT_OWNER).
    HRESULT STDMETHODCALLTYPE UnlockStore() override;
    HRESULT STDMETHODCALLTYPE GetCount(UINT32* pcItems) override;
    HRESULT STDMETHODCALLTYPE GetItemByIndex(UINT32 unIndex, GUID* pguidKey, PROPVARIANT* pValue) override;
    HRESULT STDMETHODCALLTYPE CopyAllItems(IMFAttributes* pDest) override;

    // Sets or cuts the link to the owner (not reference-counted). When it
    // returns, no notification to the old callback is running on another
    // thread and none can start. Notifications further up the calling
    // thread's own stack are not waited for, so the owner may cut the link
    // from inside its own notification (its destructor, say) without deadlock.
    // An owner that keeps itself alive for each notification (see
    // MyAttributesCallback) has none running elsewhere when it is destroyed.
    void SetCallback(MyAttributesCallback* pCallback);

    // The thread that now holds the owner's locks while it runs code of
    // others (0: none), which the store lock must never make wait.
    void SetCallOutThread(DWORD dwThreadId);

    // For the settings-change handler, before it reads the settings.
    void ClearChanged();

    // Holders of the store lock at every depth plus threads waiting to enter
    // it; for tests that need to know a thread is parked on the lock.
    LONG LockClaims();

private:
    MyAttributes(UINT32 cInitialSize, HRESULT* phr);
    ~MyAttributes() override;

    // One notification in progress; lives on the notifying thread's stack.
    struct NotifyFrame
    {
        DWORD dwThreadId;
        MyAttributesCallback* pCallback;
        NotifyFrame* pNext;
        bool bHeld;  // the store took a reference on the callback for this call
    };

    MyAttributes(const MyAttributes&) = delete;
    MyAttributes& operator=(const MyAttributes&) = delete;

    IMFAttributes* Inner() const;
    void AssertInner() const;
    template <typename SetFn>
    HRESULT Set(SetFn set);
    // Takes the store lock; on the call-out thread, while another thread
    // holds it, only claims it (false).
    bool LockOrClaim();
    // Gives a claim back; the last one out notifies when something changed,
    // and returns the notification's failure.
    HRESULT ReleaseClaim();
    HRESULT NotifyCallback();
    bool BeginNotify(NotifyFrame* pFrame);
    void EndNotify(NotifyFrame* pFrame);
    bool NotifyingOnOtherThreads() const;

    ComPtr<IMFAttributes> m_pAttributes;
    MyAttributesCallback* m_pCallback = nullptr;
    // The store lock: first in the lock order, before the transform's locks.
    CCritSec m_csStore;
    volatile LONG m_bChanged = FALSE;

    // Every hold of m_csStore at every depth on every thread, plus threads
    // about to enter it. Taken before entering, dropped after leaving, so a
    // zero seen by the leaving thread means nobody holds or wants the lock.
    volatile LONG m_cLockClaims = 0;
    // The thread holding m_csStore and its depth; written only by the holder.
    volatile LONG m_dwOwnerThread = 0;
    LONG m_cOwnerDepth = 0;
    // See SetCallOutThread.
    volatile LONG m_dwCallOutThread = 0;

    // Guards m_pCallback and the list of notifications in progress. Never
    // held while a callback runs, so it adds nothing to the lock order.
    SRWLOCK m_linkLock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_notifyDone = CONDITION_VARIABLE_INIT;
    NotifyFrame* m_pNotifying = nullptr;
};
