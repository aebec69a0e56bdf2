// IDispatch of the automation interface, served from the type library that
// the module carries and registers.
#include "callback/CCallback.h"

#include "com/CTypeInfoCache.h"

namespace
{
// One per module, shared by every transform.
CTypeInfoCache g_typeInfo(LIBID_QxFVCallbackLib, 1, 0, IID_IQxFVCallback);
}

CTypeInfoCache& CCallback::TypeInfoCache()
{
    return g_typeInfo;
}

HRESULT STDMETHODCALLTYPE CCallback::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CCallback::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo)
{
    if (iTInfo != 0) return DISP_E_BADINDEX;
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;

    ITypeInfo* pTypeInfo = nullptr;
    HRESULT hr = g_typeInfo.Get(lcid, &pTypeInfo);
    if (FAILED(hr)) return hr;
    pTypeInfo->AddRef();
    *ppTInfo = pTypeInfo;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CCallback::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                                   DISPID* rgDispId)
{
    return g_typeInfo.GetIDsOfNames(rgszNames, cNames, lcid, rgDispId);
}

HRESULT STDMETHODCALLTYPE CCallback::Invoke(DISPID dispIdMember, REFIID /*riid*/, LCID lcid, WORD wFlags,
                                            DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                            UINT* puArgErr)
{
    return g_typeInfo.Invoke(static_cast<IQxFVCallback*>(this), dispIdMember, lcid, wFlags, pDispParams,
                             pVarResult, pExcepInfo, puArgErr);
}
