// The C++ runtime's thread library keeps state for every thread that used
// it inside this module: a duplicated thread handle and an event. It lets go
// of that state when a thread ends, but not at FreeLibrary, so each load and
// unload would leave the unloading thread's two handles behind. Just before
// the library's own handler sees the unload, its thread-end handler runs for
// the unloading thread.
#include <windows.h>

// The thread library's handler in this module's list of TLS callbacks; absent
// (null) with a runtime that has none.
extern "C" const PIMAGE_TLS_CALLBACK __xl_f __attribute__((weak));

namespace
{
void NTAPI ReleaseUnloadingThreadState(PVOID hModule, DWORD dwReason, PVOID pvReserved)
{
    // pvReserved is null for FreeLibrary; at process exit nothing needs giving back.
    if (dwReason != DLL_PROCESS_DETACH || pvReserved) return;
    if (&__xl_f && __xl_f) __xl_f(hModule, DLL_THREAD_DETACH, nullptr);
}
}

// The callbacks run in the order of their section names: .CRT$XLE comes right
// before the thread library's .CRT$XLF.
extern "C" const PIMAGE_TLS_CALLBACK qx_xl_release_thread_state __attribute__((section(".CRT$XLE"), used)) =
    &ReleaseUnloadingThreadState;
