/*
 * Looks for the trace flag word in one hive at a time and writes the caller's variable only after
 * a well-formed value was read, so a failed lookup leaves g_dwTraceFlags alone.
 */
#include "diagnostics/TraceRegistry.h"

#include "diagnostics/TraceFlags.h"
#include "util/RegKey.h"

namespace
{
bool ReadWord(HKEY hRoot, DWORD* pdwValue)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, TRACE_FLAGS_KEY, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS) return false;
    CRegKey key;
    key.Attach(hKey);
    DWORD dwType = REG_NONE;
    DWORD dwValue = 0;
    DWORD cb = sizeof(dwValue);
    if (RegQueryValueExA(key.Get(), TRACE_FLAGS_VALUE, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb)
        != ERROR_SUCCESS)
        return false;
    if (dwType != REG_DWORD || cb != sizeof(dwValue)) return false;
    *pdwValue = dwValue;
    return true;
}
}

bool ReadTraceFlagsFromRegistry(DWORD* pdwFlags)
{
    // A user value of 0 still counts as found and hides the machine's value.
    return ReadWord(HKEY_CURRENT_USER, pdwFlags) || ReadWord(HKEY_LOCAL_MACHINE, pdwFlags);
}

void LoadTraceFlagsFromRegistry()
{
    DWORD dwFlags = 0;
    if (ReadTraceFlagsFromRegistry(&dwFlags)) g_dwTraceFlags = dwFlags;
}
