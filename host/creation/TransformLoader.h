#pragma once
// Creates the transform as a host does: through the class factory of a DLL
// file (an unregistered copy), or by enumerating the registered video effects
// (MFTEnumEx) and activating the one of this component. Keeps what it takes
// (the DLL, the activation object) until Close.

#include "CreateRoute.h"

#include "util/ComPtr.h"

#include <windows.h>
#include <mfidl.h>
#include <mftransform.h>

#include <string>

class CTransformLoader
{
public:
    CTransformLoader() = default;
    ~CTransformLoader() { Close(); }
    CTransformLoader(const CTransformLoader&) = delete;
    CTransformLoader& operator=(const CTransformLoader&) = delete;

    // dllPath empty: QxFVCallback.dll next to the program.
    HRESULT LoadFromDll(const std::string& dllPath, IMFTransform** ppTransform);
    // From the registration (regsvr32): CoCreateInstance, or MFTEnumEx in
    // MFT_CATEGORY_VIDEO_EFFECT with the subtype as filter and ActivateObject.
    HRESULT CreateRegistered(CreateRoute route, REFGUID subtype, IMFTransform** ppTransform);

    // Call once the transform is released: shuts the activation object down,
    // then unloads the DLL when it reports no live objects.
    void Close();

    // How the transform was found, for the summary.
    const std::string& Route() const { return m_route; }
    const std::string& DllPath() const { return m_dllPath; }

private:
    std::string m_dllPath;
    std::string m_route;
    HMODULE m_hDll = nullptr;
    ComPtr<IMFActivate> m_pActivate;
};
