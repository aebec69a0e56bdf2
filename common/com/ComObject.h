#pragma once
// The module's objects: IUnknown (ComUnknown) and one module count for the
// object's whole life. The count comes first among the bases, so it goes only
// after every part of the object has been destroyed.

#include "com/ComUnknown.h"
#include "mf/BaseObject.h"

#include <utility>

// The arguments as for ComUnknown.
template <class Base, class Identity = Base, class... Others>
class ComObject : private MediaFoundationSamples::BaseObject, public ComUnknown<Base, Identity, Others...>
{
protected:
    template <class... Args>
    explicit ComObject(Args&&... args) : ComUnknown<Base, Identity, Others...>(std::forward<Args>(args)...)
    {
    }
    ~ComObject() override = default;
};

// A new object with its construction reference (E_OUTOFMEMORY when there is
// none): queried for riid, then that reference goes, so a failed query
// destroys the object.
template <class Object>
HRESULT QueryNewObject(Object* pObject, REFIID riid, void** ppv)
{
    if (!pObject) return E_OUTOFMEMORY;
    const HRESULT hr = pObject->QueryInterface(riid, ppv);
    pObject->Release();
    return hr;
}
