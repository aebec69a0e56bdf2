#pragma once
// The class factory that DllGetClassObject hands out, one per request. Like
// every object of the module it holds a module count for its whole life: a
// host may keep a factory and create objects with it much later.

#include "com/ComObject.h"

#include <windows.h>
#include <unknwn.h>

typedef HRESULT (*CreateInstanceFn)(IUnknown* pUnkOuter, REFIID riid, void** ppv);

namespace MediaFoundationSamples
{
class ClassFactory : public ComObject<IClassFactory>
{
public:
    explicit ClassFactory(CreateInstanceFn pfnCreation) : m_pfnCreation(pfnCreation) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL bLock) override;

private:
    ~ClassFactory() override = default;

    CreateInstanceFn m_pfnCreation;
};
}
