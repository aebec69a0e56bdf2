/*
 * Maps HKEY_CURRENT_USER to an emptied key named after the process id, and removes that key on
 * destruction.
 */
#include "support/PrivateUserHive.h"

#include <cstdio>

PrivateUserHive::PrivateUserHive()
{
    std::snprintf(m_path, sizeof(m_path), "Software\\QxFVCallbackTests\\%lu", GetCurrentProcessId());
    if (RegCreateKeyExA(HKEY_CURRENT_USER, m_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_hKey, nullptr)
        != ERROR_SUCCESS)
    {
        m_hKey = nullptr;
        return;
    }
    RegDeleteTreeA(m_hKey, nullptr);
    if (RegOverridePredefKey(HKEY_CURRENT_USER, m_hKey) != ERROR_SUCCESS)
    {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

PrivateUserHive::~PrivateUserHive()
{
    if (!m_hKey) return;
    // Must come first: m_path lies below the real HKEY_CURRENT_USER, and the delete would
    // otherwise search inside the private key.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(m_hKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, m_path);
}
