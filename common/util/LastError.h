#pragma once
// The calling thread's last error as an HRESULT; E_FAIL when the failed call
// left none, so that a failure never reads as success.

#include <windows.h>

inline HRESULT LastErrorResult()
{
    const DWORD dwError = GetLastError();
    return dwError != ERROR_SUCCESS ? HRESULT_FROM_WIN32(dwError) : E_FAIL;
}
