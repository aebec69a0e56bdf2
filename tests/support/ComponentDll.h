#pragma once
// The shipped DLL, loaded as a host loads it.

#include "util/ComPtr.h"

#include <mftransform.h>
#include <string>

class ComponentDll
{
public:
    // Loaded once per test program and kept loaded.
    static ComponentDll& Instance();

    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) const;
    HRESULT CanUnloadNow() const;
    HMODULE Handle() const { return m_hModule; }
    // The DLL's full path, as registration writes it.
    std::string Path() const;

    HRESULT RegisterServer() const;
    HRESULT UnregisterServer() const;

    // Creates the transform through the class factory.
    HRESULT CreateTransform(IMFTransform** ppTransform) const;

private:
    ComponentDll();

    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();
    using ServerFn = HRESULT(STDAPICALLTYPE*)();
    static HRESULT CallServer(ServerFn pfn);

    HMODULE m_hModule = nullptr;
    GetClassObjectFn m_pfnGetClassObject = nullptr;
    CanUnloadNowFn m_pfnCanUnloadNow = nullptr;
    ServerFn m_pfnRegisterServer = nullptr;
    ServerFn m_pfnUnregisterServer = nullptr;
};
