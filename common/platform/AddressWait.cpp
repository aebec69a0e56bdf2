#include "platform/AddressWait.h"

namespace Platform
{
namespace
{
template <class Fn>
bool Resolve(HMODULE hModule, const char* pszName, Fn* ppfn)
{
    *ppfn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName)));
    return *ppfn != nullptr;
}

// kernelbase is where api-ms-win-core-synch-l1-2-0 leads, and it is in every
// process from Windows 7 on: looking there loads nothing. Windows 7's has no
// such functions, and older systems have no kernelbase at all.
bool ResolveAddressWait(AddressWait* pWait)
{
    const HMODULE hKernelBase = GetModuleHandleA("kernelbase.dll");
    return hKernelBase && Resolve(hKernelBase, "WaitOnAddress", &pWait->pfnWaitOnAddress)
           && Resolve(hKernelBase, "WakeByAddressSingle", &pWait->pfnWakeByAddressSingle);
}
}

const AddressWait* FindAddressWait()
{
    static AddressWait s_wait = {};
    static const bool s_bFound = ResolveAddressWait(&s_wait);
    return s_bFound ? &s_wait : nullptr;
}
}
