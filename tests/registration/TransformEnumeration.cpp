/*
 * Lists the category's transforms with MFTEnumEx and counts the entries whose class identifier
 * matches; a failed enumeration counts as 0.
 */
#include "registration/TransformEnumeration.h"

#include <objbase.h>

UINT32 CountEnumerated(REFGUID category, REFCLSID clsid, const MFT_REGISTER_TYPE_INFO* pInputType,
                       const MFT_REGISTER_TYPE_INFO* pOutputType)
{
    IMFActivate** ppActivates = nullptr;
    UINT32 cActivates = 0;
    if (FAILED(MFTEnumEx(category, MFT_ENUM_FLAG_ALL, pInputType, pOutputType, &ppActivates, &cActivates))) return 0;

    UINT32 cFound = 0;
    for (UINT32 i = 0; i < cActivates; ++i)
    {
        GUID found = GUID_NULL;
        if (SUCCEEDED(ppActivates[i]->GetGUID(MFT_TRANSFORM_CLSID_Attribute, &found)) && found == clsid) ++cFound;
        // Every activation object is released, match or not, before the array that held them is
        // freed.
        ppActivates[i]->Release();
    }
    CoTaskMemFree(ppActivates);
    return cFound;
}
