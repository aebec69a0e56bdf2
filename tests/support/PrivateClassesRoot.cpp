/*
 * Creates a key under HKEY_CURRENT_USER and maps HKEY_CLASSES_ROOT to it until destruction. m_hKey
 * is set only once the mapping holds, so it also tells the destructor whether there is anything to
 * undo. Keys made read-only are remembered, because their access must be widened before the tree
 * can be deleted.
 */
#include "support/PrivateClassesRoot.h"

#include <sddl.h>
#include <cstdio>

PrivateClassesRoot::PrivateClassesRoot()
{
    static LONG s_nInstance = 0;
    // Process id and instance number keep parallel programs, and several objects in one process,
    // on separate keys.
    std::snprintf(m_path, sizeof(m_path), "Software\\QxFVCallbackTests\\Classes-%lu-%ld", GetCurrentProcessId(),
                  InterlockedIncrement(&s_nInstance));
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, m_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr)
        != ERROR_SUCCESS)
        return;
    // With a null subkey this empties the key but keeps it, clearing leftovers of an earlier
    // process with the same id.
    RegDeleteTreeA(hKey, nullptr);
    if (RegOverridePredefKey(HKEY_CLASSES_ROOT, hKey) != ERROR_SUCCESS)
    {
        RegCloseKey(hKey);
        return;
    }
    m_hKey = hKey;
}

PrivateClassesRoot::~PrivateClassesRoot()
{
    if (!m_hKey) return;
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    for (const std::string& subkey : m_readOnlyKeys)
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(m_hKey, subkey.c_str(), 0, WRITE_DAC, &hKey) != ERROR_SUCCESS) continue;
        // Gives everybody full access again, so that RegDeleteTreeA below can remove the key.
        SetAccess(hKey, "D:P(A;;KA;;;WD)");
        RegCloseKey(hKey);
    }
    RegCloseKey(m_hKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, m_path);
}

bool PrivateClassesRoot::SetAccess(HKEY hKey, const char* pszDescriptor)
{
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(pszDescriptor, SDDL_REVISION_1, &pDescriptor, nullptr))
        return false;
    const bool bDone = RegSetKeySecurity(hKey, DACL_SECURITY_INFORMATION, pDescriptor) == ERROR_SUCCESS;
    LocalFree(pDescriptor);
    return bDone;
}

bool PrivateClassesRoot::MakeReadOnlyKey(const char* pszSubkey)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(m_hKey, pszSubkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return false;
    // Recorded before the access changes, so the destructor restores it whatever SetAccess
    // returns.
    m_readOnlyKeys.push_back(pszSubkey);
    const bool bDone = SetAccess(hKey, "D:P(A;;KR;;;WD)");
    RegCloseKey(hKey);
    return bDone;
}
