#pragma once
// Reads back what registration left under HKEY_CLASSES_ROOT.

#include <string>
#include <windows.h>

struct RegistryString
{
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD dwType = REG_NONE;
    DWORD cbData = 0;  // as stored, terminator included
    std::string value;
};

RegistryString ReadClassesString(const std::string& keyName, const char* pszValueName);
bool ClassesKeyExists(const std::string& keyName);
DWORD ClassesSubkeyCount(const std::string& keyName);
// "CLSID\{...}" of a class identifier.
std::string ClassKeyName(REFGUID clsid);
std::string GuidText(REFGUID guid);
