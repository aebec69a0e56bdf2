/*
 * Gets the transform either from a DLL file or from its registration, and remembers what has to be
 * undone afterwards. LoadFromDll keeps the module handle, the Enum route keeps the activation
 * object, and the CoCreate route leaves nothing to keep. Close gives back what is held, so it must
 * run after the caller has released the transform. A call that fails halfway may still hold the
 * module or the activation object, and Close covers that case too.
 */
#include "TransformLoader.h"

#include "HostReport.h"
#include "TransformCreation.h"

#include "QxFVCallback.h"

#include <mfapi.h>

namespace
{
using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

FARPROC FindExport(HMODULE hModule, const char* pszName)
{
    return GetProcAddress(hModule, pszName);
}

std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    DWORD cch = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A return equal to the buffer size means that the path was cut off, so it is refused rather
    // than giving a wrong folder.
    if (cch == 0 || cch >= MAX_PATH) return std::string();
    std::string folder(path, cch);
    size_t slash = folder.find_last_of("\\/");
    // The separator stays in the result so that a file name can be appended directly:
    // C:\tools\host.exe gives C:\tools\.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}
}

HRESULT CTransformLoader::LoadFromDll(const std::string& dllPath, IMFTransform** ppTransform)
{
    m_dllPath = dllPath.empty() ? ProgramFolder() + "QxFVCallback.dll" : dllPath;
    m_route = "class factory of " + m_dllPath;
    // The DLL's own folder comes first for what it loads in turn.
    m_hDll = LoadLibraryExA(m_dllPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_hDll) return ReportFailure(HRESULT_FROM_WIN32(GetLastError()), "cannot load the transform DLL " + m_dllPath);

    auto pfnGetClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(FindExport(m_hDll, "DllGetClassObject")));
    if (!pfnGetClassObject)
        return ReportFailure(HRESULT_FROM_WIN32(GetLastError()), m_dllPath + " has no DllGetClassObject export");

    ComPtr<IClassFactory> pFactory;
    HRESULT hr = pfnGetClassObject(CLSID_QxFVCallback, IID_IClassFactory, reinterpret_cast<void**>(pFactory.put()));
    if (FAILED(hr)) return ReportFailure(hr, "DllGetClassObject for the transform class failed");
    // The factory reference goes when the function returns; the DLL stays loaded through m_hDll,
    // as the transform's code lives in it.
    hr = pFactory->CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(ppTransform));
    if (FAILED(hr)) return ReportFailure(hr, "creating the transform failed");
    return S_OK;
}

HRESULT CTransformLoader::CreateRegistered(CreateRoute route, REFGUID subtype, IMFTransform** ppTransform)
{
    const std::string how = std::string("--create ") + CreateRouteName(route);
    HRESULT hr = S_OK;
    if (route == CreateRoute::Enum)
    {
        // The activation object is kept: ShutdownObject releases what it made.
        if (SUCCEEDED(hr = FindRegisteredTransform(subtype, m_pActivate.put())))
            hr = m_pActivate->ActivateObject(IID_IMFTransform, reinterpret_cast<void**>(ppTransform));
        m_route = "MFTEnumEx (MFT_CATEGORY_VIDEO_EFFECT) and IMFActivate::ActivateObject";
    }
    else
    {
        hr = CreateRegisteredTransform(route, subtype, ppTransform);
        m_route = how == "--create cocreate" ? "CoCreateInstance" : how;
    }
    if (FAILED(hr))
        return ReportFailure(hr, "the registered transform was not found (" + how
                                     + "); register QxFVCallback.dll with regsvr32 /s, or name an unregistered copy with --dll");
    return S_OK;
}

void CTransformLoader::Close()
{
    if (m_pActivate)
    {
        m_pActivate->ShutdownObject();
        m_pActivate.Reset();
    }
    // m_hDll is null after the registered routes and after an earlier Close, so the destructor's
    // call then does nothing more.
    if (!m_hDll) return;
    auto pfnCanUnloadNow = reinterpret_cast<CanUnloadNowFn>(
        reinterpret_cast<void*>(FindExport(m_hDll, "DllCanUnloadNow")));
    // Code of a DLL with live objects may still run (a window procedure, a late call).
    if (pfnCanUnloadNow && pfnCanUnloadNow() != S_OK)
    {
        ReportMessage("warning: the DLL still reports live objects after the transform was released; left loaded");
        // Clearing the handle without FreeLibrary keeps the module mapped and stops a later Close
        // from trying again.
        m_hDll = nullptr;
        return;
    }
    FreeLibrary(m_hDll);
    m_hDll = nullptr;
}
