#pragma once
// Redirects HKEY_CLASSES_ROOT of this process to an empty private key for the
// life of the object, so that registrations made by a test stay in its own
// registry. COM activation reads the machine's classes directly and does not
// see the private key; Media Foundation and OLE Automation do.

#include <string>
#include <vector>
#include <windows.h>

class PrivateClassesRoot
{
public:
    PrivateClassesRoot();
    ~PrivateClassesRoot();
    PrivateClassesRoot(const PrivateClassesRoot&) = delete;
    PrivateClassesRoot& operator=(const PrivateClassesRoot&) = delete;

    bool IsActive() const { return m_hKey != nullptr; }

    // Makes the key (a path below the root) and lets everybody only read it,
    // as the machine's classes are for a user who is not an administrator.
    bool MakeReadOnlyKey(const char* pszSubkey);

private:
    static bool SetAccess(HKEY hKey, const char* pszDescriptor);

    std::vector<std::string> m_readOnlyKeys;  // opened up again before the root goes
    char m_path[80] = {};
    HKEY m_hKey = nullptr;
};
