#pragma once
// IUnknown for the module's objects: QueryInterface over a table of the
// interfaces the object answers, an interlocked reference count that starts
// at 1 and deletes the object at 0, and one module count for the object's
// whole life. The count comes first among the bases, so it goes only after
// every part of the object has been destroyed.

#include "com/InterfaceTable.h"
#include "mf/BaseObject.h"

#include <cassert>
#include <utility>

// Base: the interface the object implements, or the class that carries its
// interfaces (constructed with the arguments given to ComObject). Identity,
// Others: the table of QueryInterface, by default Base alone.
template <class Base, class Identity = Base, class... Others>
class ComObject : private MediaFoundationSamples::BaseObject, public Base
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return InterfaceTable<Identity, Others...>::Query(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG count = InterlockedDecrement(&m_refCount);
        // More releases than references: a caller's error.
        assert("m_refCount >= 0" && count >= 0);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

protected:
    template <class... Args>
    explicit ComObject(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }
    ~ComObject() override = default;

private:
    volatile LONG m_refCount = 1;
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
