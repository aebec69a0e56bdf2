/*
 * Hands each creation request to the function given at construction; its own count starts at 1 for
 * the creator, and the Release that brings it to 0 deletes the factory.
 */
#include "mf/ClassFactory.h"
#include "util/ModuleLock.h"

#include <cassert>

namespace MediaFoundationSamples
{
HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory)
    {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ClassFactory::AddRef()
{
    return InterlockedIncrement(&m_refCount);
}

ULONG STDMETHODCALLTYPE ClassFactory::Release()
{
    assert("m_refCount >= 0" && m_refCount >= 0);
    LONG count = InterlockedDecrement(&m_refCount);
    // The result comes from the local count, since m_refCount is gone after the delete.
    if (count == 0) delete this;
    return count;
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
{
    // An aggregating outer object must ask for IUnknown first.
    if (pUnkOuter && riid != IID_IUnknown) return E_NOINTERFACE;
    return m_pfnCreation(pUnkOuter, riid, ppv);
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL bLock)
{
    if (bLock) ModuleLock::Increment();
    else ModuleLock::Decrement();
    return S_OK;
}
}
