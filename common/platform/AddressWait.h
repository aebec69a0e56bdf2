#pragma once
// Waiting on the value of an address (WaitOnAddress and WakeByAddressSingle,
// Windows 8 on): found at run time, since the module must still load where
// the system has no such functions.

#include <windows.h>

namespace Platform
{
struct AddressWait
{
    BOOL(WINAPI* pfnWaitOnAddress)(volatile VOID* pAddress, PVOID pCompareAddress, SIZE_T cbAddress,
                                   DWORD dwMilliseconds);
    VOID(WINAPI* pfnWakeByAddressSingle)(PVOID pAddress);
};

// The system's functions, looked up once; null when it has not got them all.
const AddressWait* FindAddressWait();
}
