#include "support/UserCallbackObject.h"

STDMETHODIMP UserCallbackObject::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    const bool b1 = m_exposes == Exposes::Callback || m_exposes == Exposes::Both;
    const bool b2 = m_exposes == Exposes::Callback2 || m_exposes == Exposes::Both;
    if (riid == IID_IUnknown) *ppv = static_cast<IQxVUserCallback*>(this);
    else if (riid == IID_IQxVUserCallback && b1) *ppv = static_cast<IQxVUserCallback*>(this);
    else if (riid == IID_IQxVUserCallback2 && b2) *ppv = static_cast<IQxVUserCallback2*>(this);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) UserCallbackObject::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) UserCallbackObject::Release()
{
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return static_cast<ULONG>(cRef);
}

STDMETHODIMP UserCallbackObject::ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                             LONG bTopDown)
{
    BYTE* pFrame = reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pData));
    return OnReceive(1, pFrame, pData, lWidth, lHeight, lBitCount, lSize, bTopDown);
}

STDMETHODIMP UserCallbackObject::ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                             LONG bTopDown)
{
    BYTE* pFrame = reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pData));
    return OnReceive(2, pFrame, pData, lWidth, lHeight, lBitCount, lSize, bTopDown);
}
