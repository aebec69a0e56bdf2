// IDispatch of the automation interface, served from the type library that
// the module carries and registers.
#include "callback/CCallback.h"

#include "com/CTypeInfoCache.h"

namespace
{
// One per module, shared by every transform.
CTypeInfoCache g_typeInfo(LIBID_QxFVCallbackLib, 1, 0, IID_IQxFVCallback);

const DISPID kDispIdReceiveProcObj = 1;

bool IsZeroInteger(const VARIANT& value)
{
    switch (V_VT(&value))
    {
    case VT_I1: return V_I1(&value) == 0;
    case VT_UI1: return V_UI1(&value) == 0;
    case VT_I2: return V_I2(&value) == 0;
    case VT_UI2: return V_UI2(&value) == 0;
    case VT_I4: return V_I4(&value) == 0;
    case VT_UI4: return V_UI4(&value) == 0;
    case VT_INT: return V_INT(&value) == 0;
    case VT_UINT: return V_UINT(&value) == 0;
    case VT_I8: return V_I8(&value) == 0;
    case VT_UI8: return V_UI8(&value) == 0;
    default: return false;
    }
}

// The object a script stores into ReceiveProcObj, in the forms scripts write:
// an object (VBScript's Set, JScript's assignment), or "no object" (Nothing,
// Null, an empty variable or 0). *ppObject is borrowed from value; null for
// no object.
HRESULT ScriptObject(const VARIANT& value, IUnknown** ppObject)
{
    *ppObject = nullptr;
    switch (V_VT(&value))
    {
    case VT_UNKNOWN: *ppObject = V_UNKNOWN(&value); return S_OK;
    case VT_DISPATCH: *ppObject = V_DISPATCH(&value); return S_OK;
    case VT_NULL:
    case VT_EMPTY: return S_OK;
    default: return IsZeroInteger(value) ? S_OK : DISP_E_TYPEMISMATCH;
    }
}

// A failure of the member as ITypeInfo::Invoke reports one of the others.
HRESULT MemberFailure(HRESULT hr, EXCEPINFO* pExcepInfo)
{
    if (!pExcepInfo) return hr;
    *pExcepInfo = EXCEPINFO();
    pExcepInfo->scode = hr;
    return DISP_E_EXCEPTION;
}
}

// A put of ReceiveProcObj, by value or by reference: the type information
// knows only the by-value put of an IUnknown, so scripts could neither Set
// it nor store Null or 0 to unbind. The published interface stays as it is.
HRESULT CCallback::InvokePutReceiveProcObj(DISPPARAMS* pDispParams, EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    if (!pDispParams) return E_INVALIDARG;
    if (pDispParams->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    if (!pDispParams->rgvarg) return E_INVALIDARG;
    if (pDispParams->cNamedArgs > 1) return DISP_E_BADPARAMCOUNT;
    if (pDispParams->cNamedArgs == 1
        && (!pDispParams->rgdispidNamedArgs || pDispParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
        return DISP_E_PARAMNOTFOUND;

    VARIANT value;
    VariantInit(&value);
    HRESULT hr = VariantCopyInd(&value, &pDispParams->rgvarg[0]);
    IUnknown* pObject = nullptr;
    if (SUCCEEDED(hr)) hr = ScriptObject(value, &pObject);
    if (FAILED(hr))
    {
        VariantClear(&value);
        if (puArgErr) *puArgErr = 0;
        return DISP_E_TYPEMISMATCH;
    }
    hr = put_ReceiveProcObj(pObject);
    VariantClear(&value);
    return FAILED(hr) ? MemberFailure(hr, pExcepInfo) : S_OK;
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
    ITypeInfo* pTypeInfo = nullptr;
    HRESULT hr = g_typeInfo.Get(lcid, &pTypeInfo);
    if (FAILED(hr)) return hr;
    if (dispIdMember == kDispIdReceiveProcObj && (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
        return InvokePutReceiveProcObj(pDispParams, pExcepInfo, puArgErr);
    return pTypeInfo->Invoke(static_cast<IQxFVCallback*>(this), dispIdMember, wFlags, pDispParams, pVarResult,
                             pExcepInfo, puArgErr);
}
