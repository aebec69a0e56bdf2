#pragma once
// The IUnknown of the tests' own COM objects: one reference count,
// QueryInterface over the listed interfaces (the first is the identity), and
// the object deleted at the last Release unless it says otherwise. Unlike the
// module's own objects (ComObject), they hold no module count.

#include "com/InterfaceTable.h"

#include <windows.h>
#include <unknwn.h>

template <class First, class... Rest>
class TestComObject : public First, public Rest...
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv && riid != IID_IUnknown && !Offers(riid))
        {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return InterfaceTable<First, Rest...>::Query(this, riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG cRef = InterlockedDecrement(&m_cRef);
        if (cRef == 0) OnFinalRelease();
        return static_cast<ULONG>(cRef);
    }

    LONG References() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_cRef), 0, 0); }

protected:
    TestComObject() = default;
    virtual ~TestComObject() = default;
    TestComObject(const TestComObject&) = delete;
    TestComObject& operator=(const TestComObject&) = delete;

    // Whether QueryInterface answers this one of the listed interfaces.
    virtual bool Offers(REFIID) const { return true; }
    // An object on a test's stack overrides this with nothing.
    virtual void OnFinalRelease() { delete this; }

private:
    volatile LONG m_cRef = 1;
};
