#pragma once
// Holds an attribute store's own lock (IMFAttributes::LockStore) for a
// scope: the writes made under it are seen together, and a store that
// notifies at the unlock does so once, when the scope ends. A store may
// refuse its lock (MyAttributes does, on the thread that calls out of the
// transform while another thread holds it): the scope then goes on without
// it, each write on its own, and the trace says so.

#include "diagnostics/TraceFailure.h"

#include <mfobjects.h>

class CStoreLock
{
public:
    explicit CStoreLock(IMFAttributes* pStore) : m_pStore(pStore)
    {
        if (m_pStore && FAILED(LOG_IF_FAILED(m_pStore->LockStore()))) m_pStore = nullptr;
    }
    // The failure of a notification at the unlock has no caller to go to.
    ~CStoreLock()
    {
        if (m_pStore) LOG_IF_FAILED(m_pStore->UnlockStore());
    }
    CStoreLock(const CStoreLock&) = delete;
    CStoreLock& operator=(const CStoreLock&) = delete;

private:
    IMFAttributes* m_pStore;
};
