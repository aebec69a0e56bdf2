/*
 * Creates and deletes the registry keys of a COM class under HKEY_CLASSES_ROOT, and registers a
 * type library from its file. RegisterObject and RegisterProgId both get the class key's name from
 * CreateObjectKeyName, hold their open keys in CRegKey objects and write strings through
 * SetKeyValue. Each stops at the first step that fails. RegisterProgId creates the class key if it
 * is absent, so the two can run in either order.
 */
#include "com/Registry.h"

#include "util/ComPtr.h"
#include "util/RegKey.h"

#include <oleauto.h>
#include <cstdio>
#include <cstring>

namespace
{
HRESULT CreateKey(HKEY hParent, const CHAR* pszName, CRegKey* pKey)
{
    HKEY hKey = nullptr;
    // An existing key is opened rather than refused, so registering again overwrites the old
    // values.
    const LONG result = RegCreateKeyExA(hParent, pszName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                        nullptr, &hKey, nullptr);
    if (result != ERROR_SUCCESS) return HRESULT_FROM_WIN32(result);
    pKey->Attach(hKey);
    return S_OK;
}

// A key under HKEY_CLASSES_ROOT with a default value.
HRESULT WriteClassesKey(const CHAR* pszName, const CHAR* pszValue, CRegKey* pKey)
{
    HRESULT hr = CreateKey(HKEY_CLASSES_ROOT, pszName, pKey);
    if (FAILED(hr)) return hr;
    return SetKeyValue(pKey->Get(), nullptr, pszValue);
}

HRESULT WriteSubkeyValue(HKEY hParent, const CHAR* pszSubkey, const CHAR* pszValue)
{
    CRegKey key;
    HRESULT hr = CreateKey(hParent, pszSubkey, &key);
    if (FAILED(hr)) return hr;
    return SetKeyValue(key.Get(), nullptr, pszValue);
}

// The registry's braced form of a GUID in the ANSI code page.
HRESULT GuidString(REFGUID guid, CHAR* pszText, int cchText)
{
    // A braced GUID is 38 characters, 39 with its terminator, so 40 is enough.
    WCHAR wszGuid[40];
    if (StringFromGUID2(guid, wszGuid, ARRAYSIZE(wszGuid)) == 0) return E_FAIL;
    // The length of -1 makes the conversion include the terminator, so pszText needs room for 39
    // characters.
    if (WideCharToMultiByte(CP_ACP, 0, wszGuid, -1, pszText, cchText, nullptr, nullptr) == 0)
        return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

HRESULT DeleteClassesTree(const CHAR* pszName)
{
    const LONG result = RegDeleteTreeA(HKEY_CLASSES_ROOT, pszName);
    // ERROR_SUCCESS maps to S_OK; a key that does not exist comes back as a failure, so
    // unregistering twice fails the second time.
    return HRESULT_FROM_WIN32(result);
}

void ShowTypeLibFailure(const WCHAR* pszPath)
{
    // Two bytes for each of 260 characters, since a character can take two bytes in a double-byte
    // ANSI code page.
    CHAR szPath[2 * kRegistryNameChars] = "";
    if (pszPath) WideCharToMultiByte(CP_ACP, 0, pszPath, -1, szPath, sizeof(szPath), nullptr, nullptr);
    // The extra 64 bytes hold the fixed text of 33 characters and the terminator.
    CHAR szText[sizeof(szPath) + 64];
    std::snprintf(szText, sizeof(szText), "Failed to register type library: %s", szPath);
    MessageBoxA(nullptr, szText, "Error", MB_OK);
}
}

HRESULT CreateObjectKeyName(REFGUID guid, CHAR* pszName, DWORD cchName)
{
    if (!pszName || cchName == 0) return E_INVALIDARG;
    WCHAR wszGuid[40];
    if (StringFromGUID2(guid, wszGuid, ARRAYSIZE(wszGuid)) == 0) return E_FAIL;
    const int cch = std::snprintf(pszName, cchName, "CLSID\\%ls", wszGuid);
    if (cch < 0) return E_FAIL;
    // snprintf returns the length the whole text needs, here 6 + 38 = 44. A buffer of 45 therefore
    // succeeds, while one of 44 loses the last brace and is reported as too small.
    return static_cast<DWORD>(cch) < cchName ? S_OK : HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
}

HRESULT SetKeyValue(HKEY hKey, const CHAR* pszName, const CHAR* pszValue)
{
    if (!pszValue) return E_INVALIDARG;
    // The bounded scan stops after 260 characters; the longest value accepted has 259 and its
    // terminator.
    const size_t cch = strnlen(pszValue, kRegistryNameChars);
    if (cch == kRegistryNameChars) return E_INVALIDARG;

    // The size counts the terminator, as REG_SZ requires: "Both" is stored as 5 bytes.
    const LONG result = RegSetValueExA(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                                       static_cast<DWORD>(cch + 1));
    return HRESULT_FROM_WIN32(result);
}

HRESULT RegisterObject(HMODULE hModule, REFGUID clsid, const CHAR* pszFriendlyName, const CHAR* pszThreadingModel)
{
    CHAR szKeyName[kRegistryNameChars];
    HRESULT hr = CreateObjectKeyName(clsid, szKeyName, ARRAYSIZE(szKeyName));
    if (FAILED(hr)) return hr;

    CRegKey classKey;
    if (FAILED(hr = WriteClassesKey(szKeyName, pszFriendlyName, &classKey))) return hr;
    CRegKey serverKey;
    if (FAILED(hr = CreateKey(classKey.Get(), "InprocServer32", &serverKey))) return hr;

    CHAR szPath[kRegistryNameChars];
    // A path that does not fit returns the full buffer size, 260, and not 0, hence the two
    // separate checks below.
    const DWORD cchPath = GetModuleFileNameA(hModule, szPath, ARRAYSIZE(szPath));
    if (cchPath == 0) return HRESULT_FROM_WIN32(GetLastError());
    if (cchPath >= ARRAYSIZE(szPath)) return E_FAIL;  // cut short

    if (FAILED(hr = SetKeyValue(serverKey.Get(), nullptr, szPath))) return hr;
    return SetKeyValue(serverKey.Get(), "ThreadingModel", pszThreadingModel);
}

HRESULT UnregisterObject(REFGUID clsid)
{
    CHAR szKeyName[kRegistryNameChars];
    HRESULT hr = CreateObjectKeyName(clsid, szKeyName, ARRAYSIZE(szKeyName));
    if (FAILED(hr)) return hr;
    return DeleteClassesTree(szKeyName);
}

HRESULT RegisterProgId(REFGUID clsid, const CHAR* pszFriendlyName, const CHAR* pszProgId,
                       const CHAR* pszIndependentProgId)
{
    CHAR szClsid[40];
    HRESULT hr = GuidString(clsid, szClsid, sizeof(szClsid));
    if (FAILED(hr)) return hr;
    CHAR szKeyName[kRegistryNameChars];
    if (FAILED(hr = CreateObjectKeyName(clsid, szKeyName, ARRAYSIZE(szKeyName)))) return hr;

    CRegKey classKey;
    // CreateKey and not WriteClassesKey, so a friendly name already stored as the class key's
    // default value stays as it is.
    if (FAILED(hr = CreateKey(HKEY_CLASSES_ROOT, szKeyName, &classKey))) return hr;
    if (FAILED(hr = WriteSubkeyValue(classKey.Get(), "ProgID", pszProgId))) return hr;
    CRegKey progIdKey;
    if (FAILED(hr = WriteClassesKey(pszProgId, pszFriendlyName, &progIdKey))) return hr;
    if (FAILED(hr = WriteSubkeyValue(progIdKey.Get(), "CLSID", szClsid))) return hr;
    if (!pszIndependentProgId) return S_OK;

    // The version-independent name gets its own key with the same CLSID, and its CurVer leads to
    // the versioned name.
    if (FAILED(hr = WriteSubkeyValue(classKey.Get(), "VersionIndependentProgID", pszIndependentProgId))) return hr;
    CRegKey independentKey;
    if (FAILED(hr = WriteClassesKey(pszIndependentProgId, pszFriendlyName, &independentKey))) return hr;
    if (FAILED(hr = WriteSubkeyValue(independentKey.Get(), "CLSID", szClsid))) return hr;
    return WriteSubkeyValue(independentKey.Get(), "CurVer", pszProgId);
}

HRESULT UnregisterProgId(const CHAR* pszProgId, const CHAR* pszIndependentProgId)
{
    // The second name is deleted even when the first deletion fails; the first failure is the one
    // returned.
    HRESULT hr = DeleteClassesTree(pszProgId);
    if (!pszIndependentProgId) return hr;
    const HRESULT hrIndependent = DeleteClassesTree(pszIndependentProgId);
    return FAILED(hr) ? hr : hrIndependent;
}

HRESULT RegisterTypeLibFromPath(const WCHAR* pszPath, BOOL bShowMessage)
{
    ComPtr<ITypeLib> pTypeLib;
    HRESULT hr = LoadTypeLib(pszPath, pTypeLib.put());
    if (SUCCEEDED(hr)) hr = RegisterTypeLib(pTypeLib.Get(), const_cast<WCHAR*>(pszPath), nullptr);
    // The message box waits for the user, so callers without a user interface pass FALSE; the
    // failure is returned either way.
    if (FAILED(hr) && bShowMessage) ShowTypeLibFailure(pszPath);
    return hr;
}
