#pragma once
// The IUnknown of the benchmark's small COM objects that expose one
// interface: the object starts with one reference and deletes itself at zero.

#include <unknwn.h>
#include <windows.h>

template <class Interface>
class BenchComObject : public Interface
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != __uuidof(Interface)) return E_NOINTERFACE;
        *ppv = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG cRef = InterlockedDecrement(&m_cRef);
        if (cRef == 0) delete this;
        return static_cast<ULONG>(cRef);
    }

protected:
    virtual ~BenchComObject() = default;

private:
    volatile LONG m_cRef = 1;
};
