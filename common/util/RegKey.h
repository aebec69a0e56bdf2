#pragma once
// Owns one open registry key; closes it on every path out of a scope.

#include <windows.h>

class CRegKey
{
public:
    CRegKey() = default;
    ~CRegKey() { Close(); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    HKEY Get() const { return m_hKey; }

    // Takes over a key that a successful RegOpenKeyEx or RegCreateKeyEx
    // returned (what a failed call leaves in its out parameter is not a key).
    void Attach(HKEY hKey) { Close(); m_hKey = hKey; }

    void Close()
    {
        if (!m_hKey) return;
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }

private:
    HKEY m_hKey = nullptr;
};
