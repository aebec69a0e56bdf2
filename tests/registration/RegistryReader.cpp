/*
 * Opens keys under HKEY_CLASSES_ROOT read-only, queries them and lets a local CRegKey hold the
 * handle for the length of the call. A key that cannot be opened becomes an ordinary answer: the
 * default result, false or 0.
 */
#include "registration/RegistryReader.h"

#include "util/RegKey.h"

#include <objbase.h>

namespace
{
bool OpenClassesKey(const std::string& keyName, CRegKey* pKey)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    pKey->Attach(hKey);
    return true;
}
}

RegistryString ReadClassesString(const std::string& keyName, const char* pszValueName)
{
    RegistryString read;
    CRegKey key;
    if (!OpenClassesKey(keyName, &key)) return read;
    char szData[1024] = {};
    // One byte is held back so that the zeroed buffer stays terminated even if the stored text is
    // not. Up to 1023 bytes fit; longer data gives ERROR_MORE_DATA and leaves value empty.
    read.cbData = sizeof(szData) - 1;
    read.result = RegQueryValueExA(key.Get(), pszValueName, nullptr, &read.dwType, reinterpret_cast<BYTE*>(szData),
                                   &read.cbData);
    if (read.result == ERROR_SUCCESS) read.value = szData;
    return read;
}

bool ClassesKeyExists(const std::string& keyName)
{
    CRegKey key;
    return OpenClassesKey(keyName, &key);
}

DWORD ClassesSubkeyCount(const std::string& keyName)
{
    CRegKey key;
    if (!OpenClassesKey(keyName, &key)) return 0;
    DWORD cSubkeys = 0;
    RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &cSubkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    return cSubkeys;
}

std::string GuidText(REFGUID guid)
{
    // A GUID's text takes 38 characters with its braces, 39 with the terminator.
    WCHAR wszGuid[40];
    StringFromGUID2(guid, wszGuid, 40);
    char szGuid[40];
    WideCharToMultiByte(CP_ACP, 0, wszGuid, -1, szGuid, sizeof(szGuid), nullptr, nullptr);
    return szGuid;
}

std::string ClassKeyName(REFGUID clsid)
{
    return "CLSID\\" + GuidText(clsid);
}
