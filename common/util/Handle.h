#pragma once
// Owns one kernel handle; closes it on every path out of a scope. Null and
// INVALID_HANDLE_VALUE both mean none.

#include <windows.h>

class CHandle
{
public:
    CHandle() = default;
    explicit CHandle(HANDLE h) : m_h(h) {}
    ~CHandle() { Reset(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;

    HANDLE Get() const { return m_h; }
    explicit operator bool() const { return m_h != nullptr && m_h != INVALID_HANDLE_VALUE; }

    void Reset(HANDLE h = nullptr)
    {
        if (*this) CloseHandle(m_h);
        m_h = h;
    }
    // For out parameters: closes the current handle first.
    HANDLE* put()
    {
        Reset();
        return &m_h;
    }

private:
    HANDLE m_h = nullptr;
};
