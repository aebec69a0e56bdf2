/*
 * Binds and unbinds a callback through the transform's attributes, returning the first failure.
 */
#include "support/StreamingBinding.h"

#include "util/ComPtr.h"

#include "QxFVCallback.h"

HRESULT BindForStreaming(IMFTransform* pTransform, IUnknown* pCallback)
{
    ComPtr<IMFAttributes> pAttributes;
    HRESULT hr = pTransform->GetAttributes(pAttributes.put());
    // The thread mode is set before the object, so it is already in place when the callback
    // arrives.
    if (SUCCEEDED(hr)) hr = pAttributes->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0);
    if (SUCCEEDED(hr)) hr = pAttributes->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback);
    return hr;
}

HRESULT UnbindFromTransform(IMFTransform* pTransform)
{
    ComPtr<IMFAttributes> pAttributes;
    HRESULT hr = pTransform->GetAttributes(pAttributes.put());
    // Writing an integer under the same key replaces the stored interface pointer.
    if (SUCCEEDED(hr)) hr = pAttributes->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0);
    return hr;
}
