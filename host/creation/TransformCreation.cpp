/*
 * Finds this component's transform among the registered video effects, or creates it through COM
 * or that enumeration. Neither function reports errors itself; the caller gets the HRESULT.
 */
#include "TransformCreation.h"

#include "util/ComPtr.h"

#include "QxFVCallback.h"

#include <mfapi.h>
#include <mferror.h>

HRESULT FindRegisteredTransform(REFGUID subtype, IMFActivate** ppActivate)
{
    const MFT_REGISTER_TYPE_INFO type = { MFMediaType_Video, subtype };
    IMFActivate** ppActivates = nullptr;
    UINT32 cActivates = 0;
    HRESULT hr = MFTEnumEx(MFT_CATEGORY_VIDEO_EFFECT, MFT_ENUM_FLAG_ALL, &type, &type, &ppActivates, &cActivates);
    if (FAILED(hr)) return hr;

    hr = MF_E_TOPO_CODEC_NOT_FOUND;
    for (UINT32 i = 0; i < cActivates; ++i)
    {
        GUID clsid = GUID_NULL;
        const bool bOurs = SUCCEEDED(ppActivates[i]->GetGUID(MFT_TRANSFORM_CLSID_Attribute, &clsid))
                           && clsid == CLSID_QxFVCallback;
        // hr doubles as the found flag: it turns S_OK at the first match. With two matching
        // entries the first goes to the caller and the second is released like the foreign ones.
        if (bOurs && hr != S_OK)
        {
            *ppActivate = ppActivates[i];
            hr = S_OK;
            continue;  // handed over with its reference
        }
        ppActivates[i]->Release();
    }
    CoTaskMemFree(ppActivates);
    return hr;
}

HRESULT CreateRegisteredTransform(CreateRoute route, REFGUID subtype, IMFTransform** ppTransform)
{
    if (route == CreateRoute::CoCreate)
        return CoCreateInstance(CLSID_QxFVCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IMFTransform,
                                reinterpret_cast<void**>(ppTransform));
    if (route != CreateRoute::Enum) return E_INVALIDARG;

    // This reference ends on return. A caller that needs ShutdownObject later must call
    // FindRegisteredTransform and keep the activation object.
    ComPtr<IMFActivate> pActivate;
    HRESULT hr = FindRegisteredTransform(subtype, pActivate.put());
    if (FAILED(hr)) return hr;
    return pActivate->ActivateObject(IID_IMFTransform, reinterpret_cast<void**>(ppTransform));
}
