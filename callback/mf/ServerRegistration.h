#pragma once
// What DllRegisterServer and DllUnregisterServer do: both COM classes, the
// script name of the transform, the transform in its two categories, and the
// type library from the module's own resource.

#include <windows.h>

// The transform's names for script hosts.
extern const CHAR kQxFVCallbackProgId[];
extern const CHAR kQxFVCallbackIndependentProgId[];

// S_OK, or the first failure of the class and transform registrations; the
// type library is registered whatever happened before, and its failure is
// shown in a message box only.
HRESULT RegisterServer(HMODULE hModule);

// Removes everything, ignoring what is not there; always S_OK.
HRESULT UnregisterServer();
