// The settings of the callback facility: the store, its defaults, the
// settings-change handler and the registry.
#include "callback/CCallback.h"

#include "diagnostics/TraceFailure.h"
#include "mf/StoreLock.h"
#include "settings/SettingsRegistry.h"

#include <mfapi.h>
#include <utility>

namespace
{
// The callback form of the object, at most one of the two. A 32-bit process
// takes IQxVUserCallback first. A 64-bit one takes IQxVUserCallback2 first:
// its address is the frame's own, where the 32-bit form may need a copy of
// the frame below 2 GB.
void QueryUserCallback(IUnknown* pObject, ComPtr<IQxVUserCallback>& pCallback, ComPtr<IQxVUserCallback2>& pCallback2)
{
    const bool bSecondFirst = sizeof(void*) == 8;
    if (bSecondFirst && SUCCEEDED(pObject->QueryInterface(IID_IQxVUserCallback2, reinterpret_cast<void**>(pCallback2.put()))))
        return;
    if (SUCCEEDED(pObject->QueryInterface(IID_IQxVUserCallback, reinterpret_cast<void**>(pCallback.put())))) return;
    if (!bSecondFirst) pObject->QueryInterface(IID_IQxVUserCallback2, reinterpret_cast<void**>(pCallback2.put()));
}
}

HRESULT CCallback::GetSettingsStore(IMFAttributes** ppAttributes)
{
    if (!ppAttributes) return E_POINTER;
    if (!m_pSettings) return E_NOTIMPL;
    *ppAttributes = m_pSettings.Get();
    (*ppAttributes)->AddRef();
    return S_OK;
}

HRESULT CCallback::EnsureStore()
{
    if (m_pSettings) return S_OK;
    ComPtr<MyAttributes> pStore;
    RETURN_IF_FAILED(MyAttributes::CreateInstance(2, pStore.put()));
    m_pSettings = std::move(pStore);
    m_pSettings->SetCallback(this);
    return ResetToDefaults();
}

// Both writes inside one lock: the handler runs once, at the unlock. Called
// from inside the callback on the streaming thread while another thread holds
// the store's lock, the store refuses it: the writes go in one after the
// other, a reader between them may see the first alone, and the handler runs
// at the holder's final unlock (once for both, unless that unlock comes
// between them).
HRESULT STDMETHODCALLTYPE CCallback::ResetToDefaults()
{
    if (!m_pSettings) return E_NOTIMPL;
    HRESULT hr = S_OK;
    {
        CStoreLock storeLock(m_pSettings.Get());
        hr = m_pSettings->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0);
        if (SUCCEEDED(hr)) hr = m_pSettings->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 1);
    }
    return FAILED(hr) ? hr : S_OK;
}

HRESULT STDMETHODCALLTYPE CCallback::LoadAttributes()
{
    RETURN_IF_FAILED(EnsureStore());

    // How the host takes its frames is the host's, never the saved settings':
    // a load leaves it as it is.
    const bool bProvideSamples = ProvidesSamples();
    bool bLoaded = false;
    HRESULT hr = LoadSettingsFromRegistry(m_pSettings.Get(), &bLoaded);
    if (FAILED(hr))
    {
        // The load's failure is the one to tell.
        LOG_IF_FAILED(ResetToDefaults());
        return hr;
    }
    if (!bLoaded) return S_OK;
    m_pSettings->SetUINT32(VDCALBK_ATTR_PROVIDESAMPLES, bProvideSamples ? 1 : 0);
    // No callback object survives a save and a load.
    return m_pSettings->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0);
}

HRESULT STDMETHODCALLTYPE CCallback::SaveAttributes()
{
    if (!m_pSettings) return E_NOTIMPL;
    // Whether the transform provides samples is the host's choice for its
    // pipeline, no setting of the user's: it is left out.
    ComPtr<IMFAttributes> pSaved;
    RETURN_IF_FAILED(MFCreateAttributes(pSaved.put(), 4));
    RETURN_IF_FAILED(m_pSettings->CopyAllItems(pSaved.Get()));
    pSaved->DeleteItem(VDCALBK_ATTR_PROVIDESAMPLES);
    return SaveSettingsToRegistry(pSaved.Get());
}

bool CCallback::ProvidesSamples() const
{
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_lProvideSamples), 0, 0) != FALSE;
}

// What a rebinding lets go. The last reference to the application's object
// may hold the last reference to this transform, so it goes only after the
// handler is done with every member.
struct CCallback::ReleasedBindings
{
    ComPtr<IUnknown> pObject;
    ComPtr<IQxVUserCallback> pCallback;
    ComPtr<IQxVUserCallback2> pCallback2;
    ComPtr<IQxVUserCallback> pPending;
    ComPtr<IQxVUserCallback2> pPending2;
    ComPtr<CTransformPS> pDispatcher;
};

// What the store held when the handler read it, and when that was.
struct CCallback::SettingsRead
{
    ComPtr<IUnknown> pObject;
    BOOL bCallInSameThread = TRUE;
    bool bProvideSamples = false;
    LONG lGeneration = 0;
};

// Under the store lock alone, before m_csCallback: a host may hold the store
// lock while it waits for a frame that holds m_csCallback. On the call-out
// thread the store may refuse its lock; the inner store is consistent on its
// own, and a Set that comes after the mark is cleared notifies again.
void CCallback::ReadSettings(SettingsRead* pRead)
{
    CStoreLock storeLock(m_pSettings.Get());
    m_pSettings->ClearChanged();
    pRead->lGeneration = InterlockedIncrement(&m_lSettingsReads);
    if (FAILED(m_pSettings->GetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, IID_IUnknown,
                                       reinterpret_cast<void**>(pRead->pObject.put()))))
        pRead->pObject.Reset();
    UINT32 bCallInSameThread = TRUE;
    if (FAILED(m_pSettings->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &bCallInSameThread))) bCallInSameThread = TRUE;
    pRead->bCallInSameThread = bCallInSameThread != 0;
    UINT32 bProvideSamples = FALSE;
    pRead->bProvideSamples = SUCCEEDED(m_pSettings->GetUINT32(VDCALBK_ATTR_PROVIDESAMPLES, &bProvideSamples))
                             && bProvideSamples == 1;
}

HRESULT CCallback::OnAttributesChanged()
{
    ReleasedBindings released;
    if (!m_pSettings) return S_OK;
    SettingsRead read;
    ReadSettings(&read);
    released.pObject = read.pObject;

    CAutoLock lock(m_csCallback);
    // Handlers on two threads may get here in either order: a read older
    // than the one applied last changes nothing.
    if (read.lGeneration < m_lSettingsApplied) return S_OK;
    m_lSettingsApplied = read.lGeneration;
    InterlockedExchange(&m_lProvideSamples, read.bProvideSamples ? TRUE : FALSE);

    // The callback object is examined again only when another one is stored.
    IUnknown* pObject = read.pObject.Get();
    HRESULT hr = S_OK;
    bool bNewDispatcher = false;
    if (!pObject || pObject != m_pLastCallbackObj)
    {
        hr = BindCallbackObject(pObject, &released);
        bNewDispatcher = m_pTransformPS && m_pTransformPS.Get() != released.pDispatcher.Get();
    }
    if (m_pTransformPS)
    {
        const bool bModeChanged = (m_pTransformPS->GetCallInSameThread() != FALSE) != (read.bCallInSameThread != FALSE);
        m_pTransformPS->SetCallInSameThread(read.bCallInSameThread);
        if (bNewDispatcher || bModeChanged) hr = CheckCallbackCanRun();
    }
    return hr;
}

// Under m_csCallback, with a dispatcher. The change that made the binding,
// or chose its thread, hears when the callback cannot run that way: frames
// handed to the owning thread would all be skipped.
HRESULT CCallback::CheckCallbackCanRun()
{
    const HRESULT hrHandOff = m_pTransformPS->HandOffStatus();
    if (SUCCEEDED(hrHandOff)) return S_OK;
    if (!m_pTransformPS->GetCallInSameThread())
    {
        Trace("\nCCallback.OnAttributesChanged: no hidden window for the owning thread (hr=0x%08lX);"
              " the callback runs on the streaming thread (CallInSameThread 0) only",
              static_cast<unsigned long>(hrHandOff));
        return S_OK;
    }
    Trace("\nCCallback.OnAttributesChanged: the callback cannot be called on its owning thread: its hidden"
          " window could not be made (hr=0x%08lX); frames from other threads are skipped."
          " With CallInSameThread 0 it runs on the streaming thread",
          static_cast<unsigned long>(hrHandOff));
    return hrHandOff;
}

HRESULT CCallback::BindCallbackObject(IUnknown* pObject, ReleasedBindings* pReleased)
{
    m_pLastCallbackObj = pObject;

    if (m_bInCallback)
    {
        // Stored from inside the callback on this thread: applied after the
        // call, through the dispatcher that makes it.
        m_bReplaceCallback = TRUE;
        m_bReplaceCallback2 = TRUE;
        pReleased->pPending = std::move(m_pPendingCallback);
        pReleased->pPending2 = std::move(m_pPendingCallback2);
        if (!pObject) return S_OK;
        QueryUserCallback(pObject, m_pPendingCallback, m_pPendingCallback2);
        // Without a reference held, the identity alone could be reused by another object.
        if (!m_pPendingCallback && !m_pPendingCallback2) m_pLastCallbackObj = nullptr;
        return S_OK;
    }

    // The dispatcher it replaces calls nothing any more.
    pReleased->pDispatcher = std::move(m_pTransformPS);
    if (pReleased->pDispatcher) pReleased->pDispatcher->Shutdown();
    pReleased->pCallback = std::move(m_pUserCallback);
    pReleased->pCallback2 = std::move(m_pUserCallback2);
    if (!pObject) return S_OK;

    // An object with neither interface is accepted, and never called.
    QueryUserCallback(pObject, m_pUserCallback, m_pUserCallback2);
    if (!m_pUserCallback && !m_pUserCallback2)
    {
        m_pLastCallbackObj = nullptr;
        return S_OK;
    }

    // The binding thread owns the new dispatcher. Without one there is no
    // callback at all rather than a half-bound one.
    ComPtr<CTransformPS> pNone;
    const HRESULT hr = ReplaceDispatcher(pNone);
    if (SUCCEEDED(hr)) return S_OK;
    pReleased->pPending = std::move(m_pUserCallback);
    pReleased->pPending2 = std::move(m_pUserCallback2);
    m_pLastCallbackObj = nullptr;
    Trace("\nCCallback.OnAttributesChanged: no memory for the dispatcher; the callback is not bound");
    return hr;
}
