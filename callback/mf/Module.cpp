/*
 * Defines the module's handle, which is null until something sets it.
 */
#include "Module.h"

HMODULE g_hModule = nullptr;
