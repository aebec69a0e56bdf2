#pragma once
// Holds an attribute store's own lock (IMFAttributes::LockStore) for a
// scope: the writes made under it are seen together, and a store that
// notifies at the unlock does so once, when the scope ends.

#include <mfobjects.h>

class CStoreLock
{
public:
    explicit CStoreLock(IMFAttributes* pStore) : m_pStore(pStore)
    {
        if (m_pStore && FAILED(m_pStore->LockStore())) m_pStore = nullptr;
    }
    ~CStoreLock()
    {
        if (m_pStore) m_pStore->UnlockStore();
    }
    CStoreLock(const CStoreLock&) = delete;
    CStoreLock& operator=(const CStoreLock&) = delete;

private:
    IMFAttributes* m_pStore;
};
