#pragma once
// IUnknown for every COM object of the project's: QueryInterface over a table
// of the interfaces the object answers, and an interlocked reference count
// that starts at 1 and ends the object at 0. It holds no module count: the
// module's own objects add one (ComObject); a program's objects (the host
// tool's, the tests') have no module to keep loaded.

#include "com/InterfaceTable.h"

#include <cassert>
#include <utility>

// The interfaces of an object that implements several side by side, as one
// Base for ComUnknown.
template <class... Interfaces>
class ComInterfaces : public Interfaces...
{
protected:
    ComInterfaces() = default;
    ~ComInterfaces() = default;
};

// Base: the interface the object implements, or the class that carries its
// interfaces (constructed with the arguments given to ComUnknown). Identity,
// Others: the table of QueryInterface, by default Base alone.
template <class Base, class Identity = Base, class... Others>
class ComUnknown : public Base
{
public:
    // A null out pointer gives E_POINTER; IUnknown, or an interface of the
    // table that the object offers, that interface with a new reference and
    // S_OK; any other, a null pointer and E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv && riid != IID_IUnknown && !Offers(riid))
        {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return InterfaceTable<Identity, Others...>::Query(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG count = InterlockedDecrement(&m_refCount);
        // More releases than references: a caller's error.
        assert("m_refCount >= 0" && count >= 0);
        if (count == 0) OnFinalRelease();
        return static_cast<ULONG>(count);
    }

    // The count as it stands, for a check that nobody holds the object any more.
    LONG References() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_refCount), 0, 0); }

    ComUnknown(const ComUnknown&) = delete;
    ComUnknown& operator=(const ComUnknown&) = delete;

protected:
    template <class... Args>
    explicit ComUnknown(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }
    virtual ~ComUnknown() = default;

    // Whether QueryInterface answers this interface of the table: for an
    // object whose interfaces depend on how it was made or where it runs.
    virtual bool Offers(REFIID) const { return true; }
    // The last Release; an object that lives elsewhere (on a test's stack)
    // overrides it with nothing.
    virtual void OnFinalRelease() { delete this; }

private:
    volatile LONG m_refCount = 1;
};

// An object that implements the interfaces side by side, the first its identity.
template <class... Interfaces>
using ComUnknownOf = ComUnknown<ComInterfaces<Interfaces...>, Interfaces...>;
