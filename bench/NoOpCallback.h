#pragma once
// An application callback that answers VDCALBK_ERR_OK and does nothing else.

#include "QxFVCallback.h"

#include <windows.h>

class NoOpCallback : public IQxVUserCallback
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IQxVUserCallback) return E_NOINTERFACE;
        *ppv = static_cast<IQxVUserCallback*>(this);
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
    STDMETHODIMP ReceiveProc(LONG, LONG, LONG, LONG, LONG, LONG) override { return S_OK; }

private:
    virtual ~NoOpCallback() = default;
    volatile LONG m_cRef = 1;
};
