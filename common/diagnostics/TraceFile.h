#pragma once
// The trace file's name, module-wide. Only the file writer's directory redirect
// changes it in the product; tests point it somewhere else.

#include <windows.h>

enum : size_t { TRACE_FILE_NAME_CHARS = 260 };

extern WCHAR g_wszTraceFile[TRACE_FILE_NAME_CHARS];

// E_POINTER for null, E_INVALIDARG when the name does not fit (nothing changes then).
HRESULT SetTraceFileForTesting(const WCHAR* pwszName);
