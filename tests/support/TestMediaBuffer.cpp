/*
 * Gives the buffer its COM identity and lifetime: both accepted interface ids yield the same
 * pointer, and the last Release deletes the object.
 */
#include "support/TestMediaBuffer.h"

STDMETHODIMP TestMediaBuffer::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMFMediaBuffer)
    {
        *ppv = static_cast<IMFMediaBuffer*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TestMediaBuffer::AddRef() { return InterlockedIncrement(&m_cRef); }

STDMETHODIMP_(ULONG) TestMediaBuffer::Release()
{
    // Kept in a local because m_cRef is gone after the delete.
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return cRef;
}
