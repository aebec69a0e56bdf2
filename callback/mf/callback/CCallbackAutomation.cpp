// The members of the automation interface that the callback part serves
// itself, and the property page it names.
#include "callback/CCallback.h"

HRESULT STDMETHODCALLTYPE CCallback::put_ReceiveProcObj(IUnknown* newVal)
{
    if (!m_pSettings) return E_NOTIMPL;
    // The store's handler binds the object on this thread; a null pointer
    // stores the documented "none".
    if (!newVal) return m_pSettings->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0);
    return m_pSettings->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, newVal);
}

HRESULT STDMETHODCALLTYPE CCallback::get_CurrentPosition(double* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = PositionSeconds();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CCallback::get_CurrentFramePosition(LONG* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = PositionFrames();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CCallback::put_CallInSameThread(VARIANT_BOOL newVal)
{
    if (!m_pSettings) return E_NOTIMPL;
    return m_pSettings->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, newVal ? 1 : 0);
}

HRESULT STDMETHODCALLTYPE CCallback::get_CallInSameThread(VARIANT_BOOL* pbVal)
{
    if (!pbVal) return E_POINTER;
    // A missing or unreadable setting means the default, TRUE.
    UINT32 value = 1;
    if (!m_pSettings || FAILED(m_pSettings->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &value))) value = 1;
    *pbVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CCallback::GetPages(CAUUID* pPages)
{
    if (!pPages) return E_POINTER;
    pPages->cElems = 1;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) return E_OUTOFMEMORY;
    pPages->pElems[0] = CLSID_QxFVCallbackAbout;
    return S_OK;
}
