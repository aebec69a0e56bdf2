#pragma once
// IMFMediaEventGenerator over a platform event queue, for the host's media
// source and its stream: every call fails with MF_E_SHUTDOWN once the object
// is shut down, and a blocking GetEvent does not hold the object's lock.

#include "util/ComPtr.h"
#include "util/CriticalSection.h"

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>

template <class TInterface>
class CMediaEventGenerator : public TInterface
{
public:
    STDMETHODIMP GetEvent(DWORD dwFlags, IMFMediaEvent** ppEvent) override
    {
        ComPtr<IMFMediaEventQueue> pQueue;
        {
            CAutoLock lock(m_cs);
            HRESULT hr = CheckOpen();
            if (FAILED(hr)) return hr;
            pQueue = m_pQueue;
        }
        return pQueue->GetEvent(dwFlags, ppEvent);
    }

    STDMETHODIMP BeginGetEvent(IMFAsyncCallback* pCallback, IUnknown* punkState) override
    {
        CAutoLock lock(m_cs);
        HRESULT hr = CheckOpen();
        return FAILED(hr) ? hr : m_pQueue->BeginGetEvent(pCallback, punkState);
    }

    STDMETHODIMP EndGetEvent(IMFAsyncResult* pResult, IMFMediaEvent** ppEvent) override
    {
        CAutoLock lock(m_cs);
        HRESULT hr = CheckOpen();
        return FAILED(hr) ? hr : m_pQueue->EndGetEvent(pResult, ppEvent);
    }

    STDMETHODIMP QueueEvent(MediaEventType met, REFGUID guidExtendedType, HRESULT hrStatus,
                            const PROPVARIANT* pvValue) override
    {
        CAutoLock lock(m_cs);
        HRESULT hr = CheckOpen();
        return FAILED(hr) ? hr : m_pQueue->QueueEventParamVar(met, guidExtendedType, hrStatus, pvValue);
    }

protected:
    virtual ~CMediaEventGenerator() = default;

    HRESULT CreateQueue() { return MFCreateEventQueue(m_pQueue.put()); }
    HRESULT CheckOpen() const { return m_bShutdown || !m_pQueue ? MF_E_SHUTDOWN : S_OK; }
    // Under the lock: from now on every call fails.
    void ShutdownQueue()
    {
        m_bShutdown = true;
        if (m_pQueue) m_pQueue->Shutdown();
    }

    CCritSec m_cs;
    ComPtr<IMFMediaEventQueue> m_pQueue;
    bool m_bShutdown = false;
};
