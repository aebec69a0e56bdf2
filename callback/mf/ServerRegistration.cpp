/*
 * Writes and removes the registry entries through which COM, script hosts and Media Foundation
 * find the transform and its About page. Registration is a chain that stops at its first failure,
 * with the type library attempted after it in either case; nothing already written is rolled back.
 * Removal takes no notice of the results of its steps, so it can also clear up after a
 * registration that stopped halfway.
 */
#include "ServerRegistration.h"

#include "QxFVCallback.h"
#include "diagnostics/Trace.h"
#include "com/Registry.h"

#include <mfapi.h>
#include <mftransform.h>
#include <cassert>

const CHAR kQxFVCallbackProgId[] = "Morvane.QxFVCallback.1";
const CHAR kQxFVCallbackIndependentProgId[] = "Morvane.QxFVCallback";

namespace
{
const CHAR kTransformName[] = "Morvane MF Video Callback Transform";
const WCHAR kTransformNameW[] = L"Morvane MF Video Callback Transform";
const CHAR kAboutName[] = "Morvane MF Video Callback Transform About";
const CHAR kThreadingModel[] = "Both";

// Registered with the types it takes and gives, so that a host enumerating
// with a type filter finds it.
const MFT_REGISTER_TYPE_INFO kRegisteredTypes[] = {
    { MFMediaType_Video, MFVideoFormat_RGB32 },
    { MFMediaType_Video, MFVideoFormat_RGB24 },
    { MFMediaType_Video, MFVideoFormat_RGB8 },
    { MFMediaType_Video, MFVideoFormat_RGB555 },
};
const UINT32 kRegisteredTypeCount = ARRAYSIZE(kRegisteredTypes);

// Input and output share one type list. The casts only satisfy MFTRegister's non-const parameters.
HRESULT RegisterTransform(REFGUID category)
{
    return MFTRegister(CLSID_QxFVCallback, category, const_cast<LPWSTR>(kTransformNameW), 0,
                       kRegisteredTypeCount, const_cast<MFT_REGISTER_TYPE_INFO*>(kRegisteredTypes),
                       kRegisteredTypeCount, const_cast<MFT_REGISTER_TYPE_INFO*>(kRegisteredTypes), nullptr);
}

void RegisterOwnTypeLib(HMODULE hModule)
{
    CHAR szPath[2 * kRegistryNameChars];
    const DWORD cchPath = GetModuleFileNameA(hModule, szPath, ARRAYSIZE(szPath));
    // A result as large as the buffer means the path was cut short. It is treated like a failure
    // and emptied, so that no library is looked up under a truncated name.
    if (cchPath == 0 || cchPath >= ARRAYSIZE(szPath)) szPath[0] = '\0';
    WCHAR wszPath[2 * kRegistryNameChars];
    if (MultiByteToWideChar(CP_ACP, 0, szPath, -1, wszPath, ARRAYSIZE(wszPath)) == 0) wszPath[0] = L'\0';
    RegisterTypeLibFromPath(wszPath, TRUE);
}
}

HRESULT RegisterServer(HMODULE hModule)
{
    assert("g_hModule != NULL" && hModule != nullptr);

    // Example: if the About class fails, the transform's class stays registered, the script names
    // and both categories are skipped, and the About failure is what the caller gets.
    HRESULT hr = RegisterObject(hModule, CLSID_QxFVCallback, kTransformName, kThreadingModel);
    if (SUCCEEDED(hr)) hr = RegisterObject(hModule, CLSID_QxFVCallbackAbout, kAboutName, kThreadingModel);
    if (SUCCEEDED(hr))
        hr = RegisterProgId(CLSID_QxFVCallback, kTransformName, kQxFVCallbackProgId, kQxFVCallbackIndependentProgId);
    if (SUCCEEDED(hr)) hr = RegisterTransform(MFT_CATEGORY_QX_PRIVATE);
    if (SUCCEEDED(hr)) hr = RegisterTransform(MFT_CATEGORY_VIDEO_EFFECT);

    if (FAILED(hr)) Trace("DllRegisterServer: registration stopped (hr = 0x%08lX)\n", static_cast<unsigned long>(hr));
    RegisterOwnTypeLib(hModule);
    return hr;
}

HRESULT UnregisterServer()
{
    MFTUnregister(CLSID_QxFVCallback);
    UnregisterProgId(kQxFVCallbackProgId, kQxFVCallbackIndependentProgId);
    UnregisterObject(CLSID_QxFVCallback);
    UnregisterObject(CLSID_QxFVCallbackAbout);
    // A 64-bit process registered the library for win64.
    UnRegisterTypeLib(LIBID_QxFVCallbackLib, 1, 0, 0, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    return S_OK;
}
