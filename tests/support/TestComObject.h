#pragma once
// The IUnknown of the tests' own COM objects: one reference count,
// QueryInterface over the listed interfaces (the first is the identity), and
// the object deleted at the last Release unless it says otherwise.

#include <windows.h>
#include <unknwn.h>

template <class First, class... Rest>
class TestComObject : public First, public Rest...
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown) *ppv = static_cast<First*>(this);
        else if (Offers(riid)) Find<First, Rest...>(riid, ppv);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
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
    template <class Interface, class... Others>
    void Find(REFIID riid, void** ppv)
    {
        if (riid == __uuidof(Interface)) *ppv = static_cast<Interface*>(this);
        else if constexpr (sizeof...(Others) > 0) Find<Others...>(riid, ppv);
    }

    volatile LONG m_cRef = 1;
};
