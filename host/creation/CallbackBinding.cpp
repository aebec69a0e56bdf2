#include "CallbackBinding.h"

#include "HostReport.h"

#include "util/ComPtr.h"

#include "QxFVCallback.h"

HRESULT BindCallback(IMFTransform* pTransform, IUnknown* pCallback, bool bCallInSameThread)
{
    ComPtr<IMFAttributes> pAttributes;
    HRESULT hr = pTransform->GetAttributes(pAttributes.put());
    if (FAILED(hr) || !pAttributes)
        return ReportFailure(FAILED(hr) ? hr : E_POINTER,
                             "the transform has no attribute store (GetAttributes), so no callback can be bound");
    // Both settings are applied together when the store is unlocked.
    pAttributes->LockStore();
    // A failure here skips the object but not the unlock, which must follow every LockStore. The
    // first error is the one reported.
    hr = pAttributes->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, bCallInSameThread ? 1 : 0);
    if (SUCCEEDED(hr)) hr = pAttributes->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback);
    // The group's change is handled at the unlock: a bind that cannot work fails there.
    const HRESULT hrUnlock = pAttributes->UnlockStore();
    if (SUCCEEDED(hr)) hr = hrUnlock;
    if (FAILED(hr)) return ReportFailure(hr, "binding the callback object through the attribute store failed");
    return S_OK;
}

namespace
{
// One value of the transform's store, set through IMFTransform::GetAttributes.
HRESULT SetStoreValue(IMFTransform* pTransform, REFGUID key, UINT32 value, const char* pszFailure)
{
    ComPtr<IMFAttributes> pAttributes;
    HRESULT hr = pTransform ? pTransform->GetAttributes(pAttributes.put()) : E_UNEXPECTED;
    if (SUCCEEDED(hr)) hr = pAttributes->SetUINT32(key, value);
    if (FAILED(hr)) return ReportFailure(hr, pszFailure);
    return S_OK;
}
}

HRESULT UnbindCallback(IMFTransform* pTransform)
{
    return SetStoreValue(pTransform, VDCALBK_ATTR_RECEIVEPROCOBJ, 0, "removing the callback object failed");
}

HRESULT LetTransformProvideSamples(IMFTransform* pTransform)
{
    return SetStoreValue(pTransform, VDCALBK_ATTR_PROVIDESAMPLES, 1, "letting the transform provide its samples failed");
}
