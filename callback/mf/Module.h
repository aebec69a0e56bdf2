#pragma once
// Module globals of the component.

#include <windows.h>

// The module's instance handle, stored by DllMain on process attach. A test
// program that links the component's library directly sets it itself.
extern HMODULE g_hModule;
