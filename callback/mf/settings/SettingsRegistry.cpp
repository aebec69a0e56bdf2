// Registry persistence of the settings store.
#include "settings/SettingsRegistry.h"

#include "diagnostics/TraceFailure.h"
#include "settings/SettingsBlob.h"
#include "util/RegKey.h"

#include <mfapi.h>

#include <memory>
#include <new>

namespace
{
// The platform reads a string item of a saved blob up to its terminator, also
// one that damage cut off: zeros behind the bytes end such a string inside
// the block (a wide terminator at either alignment).
const DWORD kZeroTail = 4;

// cb zeroed bytes (the platform may size a blob larger than it fills) and the
// zero tail; never a null pointer for a successful zero-length request.
std::unique_ptr<BYTE[]> AllocateBytes(DWORD cb)
{
    if (cb > MAXDWORD - kZeroTail) return nullptr;
    return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[cb + kZeroTail]());
}
}

HRESULT LoadSettingsFromRegistry(IMFAttributes* pStore, bool* pbLoaded)
{
    if (!pbLoaded) return E_POINTER;
    *pbLoaded = false;
    if (!pStore) return E_POINTER;

    // Anything short of a readable REG_BINARY value means nothing was saved.
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, VDCALBK_SETTINGS_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return S_OK;
    CRegKey key;
    key.Attach(hKey);

    DWORD dwType = 0;
    DWORD cb = 0;
    if (RegQueryValueExA(key.Get(), VDCALBK_SETTINGS_VALUE, nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS)
        return S_OK;
    if (dwType != REG_BINARY) return S_OK;

    std::unique_ptr<BYTE[]> pBytes = AllocateBytes(cb);
    if (!pBytes) return E_OUTOFMEMORY;
    // The value may have changed since the first query: the second one's
    // type and length are the ones that count.
    if (RegQueryValueExA(key.Get(), VDCALBK_SETTINGS_VALUE, nullptr, &dwType, pBytes.get(), &cb) != ERROR_SUCCESS)
        return S_OK;
    if (dwType != REG_BINARY) return S_OK;
    // The platform follows the offsets it finds: a damaged one must not reach it.
    RETURN_IF_FAILED(CheckSettingsBlob(pBytes.get(), cb));
    RETURN_IF_FAILED(MFInitAttributesFromBlob(pStore, pBytes.get(), cb));
    *pbLoaded = true;
    return S_OK;
}

HRESULT SaveSettingsToRegistry(IMFAttributes* pStore)
{
    if (!pStore) return E_POINTER;

    HKEY hKey = nullptr;
    LONG lResult = RegCreateKeyExA(HKEY_CURRENT_USER, VDCALBK_SETTINGS_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_READ | KEY_WRITE, nullptr, &hKey, nullptr);
    RETURN_IF_FAILED(HRESULT_FROM_WIN32(lResult));
    CRegKey key;
    key.Attach(hKey);

    // The store is not locked in between: a store that grew meanwhile makes
    // the serialisation fail, and then nothing is written.
    UINT32 cb = 0;
    RETURN_IF_FAILED(MFGetAttributesAsBlobSize(pStore, &cb));
    std::unique_ptr<BYTE[]> pBytes = AllocateBytes(cb);
    if (!pBytes) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(MFGetAttributesAsBlob(pStore, pBytes.get(), cb));

    lResult = RegSetValueExA(key.Get(), VDCALBK_SETTINGS_VALUE, 0, REG_BINARY, pBytes.get(), cb);
    return HRESULT_FROM_WIN32(lResult);
}
