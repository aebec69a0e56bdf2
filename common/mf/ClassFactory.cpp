/*
 * Creates objects through a stored function and pins the module on request.
 */
#include "mf/ClassFactory.h"
#include "util/ModuleLock.h"

namespace MediaFoundationSamples
{
HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
{
    // Under COM aggregation the outer object must ask for IUnknown first.
    if (pUnkOuter && riid != IID_IUnknown) return E_NOINTERFACE;
    return m_pfnCreation(pUnkOuter, riid, ppv);
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL bLock)
{
    // The count is module-wide, so a lock outlives this factory.
    if (bLock) ModuleLock::Increment();
    else ModuleLock::Decrement();
    return S_OK;
}
}
