#pragma once
// Writing and removing a COM class's registration under HKEY_CLASSES_ROOT,
// and registering a type library from a file.

#include <windows.h>

const DWORD kRegistryNameChars = 260;

// "CLSID\{...}" for the class identifier, into a buffer of kRegistryNameChars.
HRESULT CreateObjectKeyName(REFGUID guid, CHAR* pszName, DWORD cchName);

// Writes a REG_SZ with its terminator; pszName null for the default value.
// E_INVALIDARG for a missing value or one without a terminator in its first
// kRegistryNameChars characters.
HRESULT SetKeyValue(HKEY hKey, const CHAR* pszName, const CHAR* pszValue);

// The class key with its friendly name, and its InprocServer32 subkey with the
// module's path and threading model. Nothing written before a failure is undone.
HRESULT RegisterObject(HMODULE hModule, REFGUID clsid, const CHAR* pszFriendlyName, const CHAR* pszThreadingModel);

// Deletes the class key with its whole subtree.
HRESULT UnregisterObject(REFGUID clsid);

// A script host's name of the class: HKCR\<ProgID>\CLSID, and the class key's
// ProgID subkey; with a version-independent name, HKCR\<name>\CLSID and CurVer,
// and the class key's VersionIndependentProgID subkey.
HRESULT RegisterProgId(REFGUID clsid, const CHAR* pszFriendlyName, const CHAR* pszProgId,
                       const CHAR* pszIndependentProgId);
// Deletes both names' keys; the class key's subkeys go with the class key.
HRESULT UnregisterProgId(const CHAR* pszProgId, const CHAR* pszIndependentProgId);

// Loads and registers the type library in the file, with no help directory.
// With bShowMessage a failure is shown in a message box naming the path.
HRESULT RegisterTypeLibFromPath(const WCHAR* pszPath, BOOL bShowMessage);
