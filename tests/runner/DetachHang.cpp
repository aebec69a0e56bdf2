// A DLL that never returns from DLL_PROCESS_DETACH when its process exits.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, void* pvReserved)
{
    if (dwReason == DLL_PROCESS_DETACH && pvReserved) Sleep(INFINITE);
    return TRUE;
}
