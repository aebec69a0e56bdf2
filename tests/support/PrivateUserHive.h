#pragma once
// Redirects HKEY_CURRENT_USER of this process to a private key for the life
// of the object, so that tests that save settings never meet another test
// program's saved settings.

#include <windows.h>

class PrivateUserHive
{
public:
    PrivateUserHive();
    ~PrivateUserHive();
    PrivateUserHive(const PrivateUserHive&) = delete;
    PrivateUserHive& operator=(const PrivateUserHive&) = delete;

    bool IsActive() const { return m_hKey != nullptr; }

private:
    char m_path[64] = {};
    HKEY m_hKey = nullptr;
};
