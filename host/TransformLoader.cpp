/*
 * Obtains the video transform for a host, either from the class factory of a DLL file loaded by
 * path or from the video effects registered with Media Foundation, and later gives back what that
 * took. Both routes record in m_route how the transform was found. The DLL handle or the
 * activation object stays in a member, since the transform depends on it. Close drops these, so
 * the caller releases its transform pointer first.
 */
#include "TransformLoader.h"

#include "HostReport.h"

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
    // A return of MAX_PATH means the path was cut off, so it counts as a failure like 0. The
    // caller then gets an empty folder.
    if (cch == 0 || cch >= MAX_PATH) return std::string();
    std::string folder(path, cch);
    size_t slash = folder.find_last_of("\\/");
    // The separator is kept so that a file name can be appended directly: C:\host\app.exe has its
    // last one at index 7, and the first 8 characters give C:\host\.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// The activation objects of one MFTEnumEx call, released together.
class CActivateList
{
public:
    ~CActivateList()
    {
        for (UINT32 i = 0; i < m_count; ++i)
            if (m_ppActivates[i]) m_ppActivates[i]->Release();
        // MFTEnumEx allocates the array with the COM task allocator. The array goes after the
        // references in it, and a null pointer from an empty or failed enumeration is accepted.
        CoTaskMemFree(m_ppActivates);
    }
    IMFActivate*** Put() { return &m_ppActivates; }
    UINT32* PutCount() { return &m_count; }
    UINT32 Count() const { return m_count; }
    IMFActivate* At(UINT32 i) const { return m_ppActivates[i]; }

private:
    IMFActivate** m_ppActivates = nullptr;
    UINT32 m_count = 0;
};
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

    // The factory is local and goes at return, but m_hDll stays set because the transform's code
    // lives in that module. If a step from here on fails, Close still unloads the DLL.
    ComPtr<IClassFactory> pFactory;
    HRESULT hr = pfnGetClassObject(CLSID_QxFVCallback, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
    if (FAILED(hr)) return ReportFailure(hr, "DllGetClassObject for the transform class failed");
    hr = pFactory->CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(ppTransform));
    if (FAILED(hr)) return ReportFailure(hr, "creating the transform failed");
    return S_OK;
}

HRESULT CTransformLoader::FindRegistered(const GUID& subtype, IMFTransform** ppTransform)
{
    MFT_REGISTER_TYPE_INFO input = { MFMediaType_Video, subtype };
    // Releases each enumerated object on every way out of the method, including the returns inside
    // the loop.
    CActivateList found;
    HRESULT hr = MFTEnumEx(MFT_CATEGORY_VIDEO_EFFECT, MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_LOCALMFT
                                                          | MFT_ENUM_FLAG_SORTANDFILTER,
                           &input, nullptr, found.Put(), found.PutCount());
    if (FAILED(hr)) return ReportFailure(hr, "MFTEnumEx in MFT_CATEGORY_VIDEO_EFFECT failed");

    // Other video effects may be registered for the same input type.
    for (UINT32 i = 0; i < found.Count(); ++i)
    {
        GUID clsid = GUID_NULL;
        // An entry whose class identifier cannot be read is passed over like a foreign one, so one
        // odd registration does not end the search.
        if (FAILED(found.At(i)->GetGUID(MFT_TRANSFORM_CLSID_Attribute, &clsid)) || clsid != CLSID_QxFVCallback)
            continue;
        if (FAILED(hr = found.At(i)->ActivateObject(IID_IMFTransform, reinterpret_cast<void**>(ppTransform))))
            return ReportFailure(hr, "IMFActivate::ActivateObject of the registered transform failed");
        // The list gives up its references on return, so the member must hold one of its own for
        // Close to call ShutdownObject.
        m_pActivate = found.At(i);
        m_route = "MFTEnumEx (MFT_CATEGORY_VIDEO_EFFECT, " + std::to_string(found.Count())
                  + " found) and IMFActivate::ActivateObject";
        return S_OK;
    }
    ReportMessage("the transform is not registered as a video effect for this input type (MFTEnumEx found "
                  + std::to_string(found.Count())
                  + " others); register it with regsvr32 QxFVCallback.dll, or name an unregistered copy with --dll");
    return REGDB_E_CLASSNOTREG;
}

void CTransformLoader::Close()
{
    if (m_pActivate)
    {
        m_pActivate->ShutdownObject();
        m_pActivate.Reset();
    }
    if (!m_hDll) return;
    auto pfnCanUnloadNow = reinterpret_cast<CanUnloadNowFn>(
        reinterpret_cast<void*>(FindExport(m_hDll, "DllCanUnloadNow")));
    // Code of a DLL with live objects may still run (a window procedure, a late call).
    if (pfnCanUnloadNow && pfnCanUnloadNow() != S_OK)
    {
        ReportMessage("warning: the DLL still reports live objects after the transform was released; left loaded");
        // Forgetting the handle without FreeLibrary keeps the module mapped, and a second Close
        // finds nothing to do.
        m_hDll = nullptr;
        return;
    }
    FreeLibrary(m_hDll);
    m_hDll = nullptr;
}
