#pragma once
// The class factory that DllGetClassObject hands out, one per request. Like
// every object of the module it holds a module count for its whole life: a
// host may keep a factory and create objects with it much later.

#include <windows.h>
#include <unknwn.h>

#include "util/ModuleLock.h"

typedef HRESULT (*CreateInstanceFn)(IUnknown* pUnkOuter, REFIID riid, void** ppv);

namespace MediaFoundationSamples
{
class ClassFactory : public IClassFactory
{
public:
    explicit ClassFactory(CreateInstanceFn pfnCreation) : m_pfnCreation(pfnCreation) {}
    virtual ~ClassFactory() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL bLock) override;

private:
    ModuleLock m_moduleLock;
    volatile LONG m_refCount = 1;
    CreateInstanceFn m_pfnCreation;
};
}
