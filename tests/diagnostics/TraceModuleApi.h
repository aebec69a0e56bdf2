#pragma once
// What the test DLLs export: each carries its own copy of the trace code, its
// own flag word, trace file name and link to the process's logger.

#include <windows.h>

extern "C"
{
using TraceModuleSetFlagsFn = void (*)(DWORD dwFlags);
using TraceModuleSetFileFn = HRESULT (*)(const WCHAR* pwszFile);
using TraceModuleTraceFn = void (*)(const char* pszText);
using TraceModuleLoggerFn = void* (*)();
using TraceModuleIdentityFn = const void* (*)();
// Starts a thread that takes the logger's lock and keeps it; the event is set
// once it holds it.
using TraceModuleHoldLockFn = BOOL (*)(HANDLE hHeld);
// Bytes waiting in the logger for the file, 0 without a logger.
using TraceModulePendingSizeFn = LONG (*)();
// The module's count of what can still run its code (DllCanUnloadNow's count).
using TraceModuleModuleLocksFn = LONG (*)();
}
