#include "faults/FaultPoint.h"

#include <mfapi.h>
#include <objbase.h>

#include <cstdlib>
#include <cstring>

// One stand-in per function: the failure it reports, else the real call.
#define QX_FAULT_POINT(dll, conv, ret, name, params, args, failure)                 \
    namespace                                                                       \
    {                                                                               \
    ret conv StandIn_##name params;                                                 \
    FaultPoint g_##name = { dll, #name, reinterpret_cast<void*>(&StandIn_##name), nullptr, FALSE, 0, 0, 0 }; \
    ret conv StandIn_##name params                                                  \
    {                                                                               \
        if (g_##name.TakeFailure()) return failure;                                 \
        return reinterpret_cast<ret(conv*) params>(g_##name.pfnOriginal) args;      \
    }                                                                               \
    }

QX_FAULT_POINT("MFPlat.DLL", WINAPI, HRESULT, MFCreateAttributes, (IMFAttributes** ppAttributes, UINT32 cInitialSize),
               (ppAttributes, cInitialSize), E_OUTOFMEMORY)
QX_FAULT_POINT("MFPlat.DLL", WINAPI, HRESULT, MFCreateSample, (IMFSample** ppSample), (ppSample), E_OUTOFMEMORY)
QX_FAULT_POINT("MFPlat.DLL", WINAPI, HRESULT, MFCreateMemoryBuffer, (DWORD cb, IMFMediaBuffer** ppBuffer),
               (cb, ppBuffer), E_OUTOFMEMORY)
QX_FAULT_POINT("KERNEL32.dll", WINAPI, HANDLE, CreateEventA,
               (LPSECURITY_ATTRIBUTES pAttributes, BOOL bManual, BOOL bInitial, LPCSTR pszName),
               (pAttributes, bManual, bInitial, pszName), (SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr))
QX_FAULT_POINT("KERNEL32.dll", WINAPI, LPVOID, HeapAlloc, (HANDLE hHeap, DWORD flags, SIZE_T cb), (hHeap, flags, cb),
               nullptr)
QX_FAULT_POINT("USER32.dll", WINAPI, HWND, CreateWindowExA,
               (DWORD exStyle, LPCSTR pszClass, LPCSTR pszName, DWORD style, int x, int y, int cx, int cy,
                HWND hParent, HMENU hMenu, HINSTANCE hInstance, LPVOID pParam),
               (exStyle, pszClass, pszName, style, x, y, cx, cy, hParent, hMenu, hInstance, pParam),
               (SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr))
QX_FAULT_POINT("USER32.dll", WINAPI, BOOL, PostMessageA, (HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam),
               (hWnd, msg, wParam, lParam), FALSE)
QX_FAULT_POINT("ADVAPI32.dll", WINAPI, LSTATUS, RegOpenKeyExA,
               (HKEY hKey, LPCSTR pszSubKey, DWORD options, REGSAM sam, PHKEY phResult),
               (hKey, pszSubKey, options, sam, phResult), ERROR_ACCESS_DENIED)
QX_FAULT_POINT("ADVAPI32.dll", WINAPI, LSTATUS, RegCreateKeyExA,
               (HKEY hKey, LPCSTR pszSubKey, DWORD reserved, LPSTR pszClass, DWORD options, REGSAM sam,
                LPSECURITY_ATTRIBUTES pAttributes, PHKEY phResult, LPDWORD pdwDisposition),
               (hKey, pszSubKey, reserved, pszClass, options, sam, pAttributes, phResult, pdwDisposition),
               ERROR_ACCESS_DENIED)
QX_FAULT_POINT("ADVAPI32.dll", WINAPI, LSTATUS, RegSetValueExA,
               (HKEY hKey, LPCSTR pszName, DWORD reserved, DWORD type, const BYTE* pData, DWORD cb),
               (hKey, pszName, reserved, type, pData, cb), ERROR_ACCESS_DENIED)
QX_FAULT_POINT("ole32.dll", WINAPI, LPVOID, CoTaskMemAlloc, (SIZE_T cb), (cb), nullptr)
QX_FAULT_POINT("msvcrt.dll", __cdecl, void*, malloc, (size_t cb), (cb), nullptr)

FaultPoint* FindFaultPoint(const char* pszFunction)
{
    FaultPoint* const points[] = { &g_MFCreateAttributes, &g_MFCreateSample,  &g_MFCreateMemoryBuffer,
                                   &g_CreateEventA,       &g_HeapAlloc,       &g_CreateWindowExA,
                                   &g_PostMessageA,       &g_RegOpenKeyExA,   &g_RegCreateKeyExA,
                                   &g_RegSetValueExA,     &g_CoTaskMemAlloc,  &g_malloc };
    for (FaultPoint* pPoint : points)
        if (std::strcmp(pPoint->pszFunction, pszFunction) == 0) return pPoint;
    return nullptr;
}

FaultInjection::FaultInjection(HMODULE hModule, FaultPoint& point)
    : m_point(point), m_patch(hModule, point.pszDll, point.pszFunction, point.pfnStandIn, &point.pfnOriginal)
{
}
