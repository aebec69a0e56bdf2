/*
 * Loads QxFVCallback.dll by name and calls it through its exported entry points, with no COM
 * activation. The constructor looks the exports up once, and the calling methods use the stored
 * pointers, giving a Win32 error as an HRESULT where an export was not found. CreateTransform
 * builds on GetClassObject.
 */
#include "support/ComponentDll.h"

#include "QxFVCallback.h"

// The load happens at the first call, and the initialization of a local static is thread-safe.
ComponentDll& ComponentDll::Instance()
{
    static ComponentDll s_dll;
    return s_dll;
}

ComponentDll::ComponentDll()
{
    m_hModule = LoadLibraryA("QxFVCallback.dll");
    // A failed load is not reported here: the pointers stay null, and the error appears when a
    // method needs one of them.
    if (!m_hModule) return;
    m_pfnGetClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(m_hModule, "DllGetClassObject")));
    m_pfnCanUnloadNow = reinterpret_cast<CanUnloadNowFn>(
        reinterpret_cast<void*>(GetProcAddress(m_hModule, "DllCanUnloadNow")));
    m_pfnRegisterServer = reinterpret_cast<ServerFn>(
        reinterpret_cast<void*>(GetProcAddress(m_hModule, "DllRegisterServer")));
    m_pfnUnregisterServer = reinterpret_cast<ServerFn>(
        reinterpret_cast<void*>(GetProcAddress(m_hModule, "DllUnregisterServer")));
}

std::string ComponentDll::Path() const
{
    char szPath[MAX_PATH] = "";
    GetModuleFileNameA(m_hModule, szPath, MAX_PATH);
    return szPath;
}

HRESULT ComponentDll::CallServer(ServerFn pfn)
{
    // A null pointer means that either the DLL or just this export was missing.
    return pfn ? pfn() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

HRESULT ComponentDll::RegisterServer() const { return CallServer(m_pfnRegisterServer); }
HRESULT ComponentDll::UnregisterServer() const { return CallServer(m_pfnUnregisterServer); }

HRESULT ComponentDll::GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) const
{
    if (!m_pfnGetClassObject) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    return m_pfnGetClassObject(rclsid, riid, ppv);
}

HRESULT ComponentDll::CanUnloadNow() const
{
    if (!m_pfnCanUnloadNow) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    return m_pfnCanUnloadNow();
}

HRESULT ComponentDll::CreateTransform(IMFTransform** ppTransform) const
{
    ComPtr<IClassFactory> pFactory;
    // The factory is released on return; the reference to the new transform belongs to the caller.
    HRESULT hr = GetClassObject(CLSID_QxFVCallback, IID_IClassFactory, reinterpret_cast<void**>(pFactory.put()));
    if (FAILED(hr)) return hr;
    return pFactory->CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(ppTransform));
}

bool ComponentDll::Unload()
{
    if (!m_hModule) return false;
    const bool bFreed = FreeLibrary(m_hModule) != FALSE;
    m_hModule = nullptr;
    m_pfnGetClassObject = nullptr;
    m_pfnCanUnloadNow = nullptr;
    m_pfnRegisterServer = nullptr;
    m_pfnUnregisterServer = nullptr;
    return bFreed;
}
