#pragma once
// The module's diagnostic trace. Silent unless the flag word enables it.

#include "diagnostics/TraceFlags.h"

#include <windows.h>

// printf-style, narrow text.
void Trace(const char* format, ...);

// The symbolic name of a window message, for trace texts.
const char* GetMessageName(UINT message);
