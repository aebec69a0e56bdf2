// Entry points of the DLL and its class table.
#include "Module.h"
#include "ServerRegistration.h"
#include "QxFVCallback.h"
#include "aboutprp/CAboutProperties.h"
#include "mf/ClassFactory.h"
#include "callback/CDispatcherWindows.h"
#include "diagnostics/TraceRegistry.h"
#include "transform/CMFTCallback.h"

#include <new>

using MediaFoundationSamples::ClassFactory;

namespace
{
// Pairs a class ID with the function that makes its objects; a further class needs only another
// row in the table below.
struct ClassEntry
{
    const CLSID* pClsid;
    CreateInstanceFn pfnCreate;
};

const ClassEntry g_ClassFactories[] = {
    { &CLSID_QxFVCallback, &CMFTCallback::CreateInstance },
    { &CLSID_QxFVCallbackAbout, &CAboutProperties::CreateInstance },
};
}

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID /*lpReserved*/)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        g_hModule = hInstance;
        // Before any object of the module exists; reads two registry values.
        LoadTraceFlagsFromRegistry();
    }
    if (dwReason == DLL_THREAD_DETACH) CDispatcherWindows::OnThreadDetach();
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    for (const ClassEntry& entry : g_ClassFactories)
    {
        if (*entry.pClsid != rclsid) continue;

        return QueryNewObject(new (std::nothrow) ClassFactory(entry.pfnCreate), riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow()
{
    // S_FALSE makes COM keep the DLL loaded for as long as the module lock is held.
    return ModuleLock::IsHeld() ? S_FALSE : S_OK;
}

STDAPI DllRegisterServer()
{
    // Needs the module handle that DllMain stored at process attach.
    return RegisterServer(g_hModule);
}

STDAPI DllUnregisterServer()
{
    return UnregisterServer();
}
