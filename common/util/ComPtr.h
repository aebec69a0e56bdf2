#pragma once
// Owns one COM reference; releases it on every path out of a scope.

#include <unknwn.h>
#include <memory>
#include <utility>

template <class T>
class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(T* p) : m_p(p) { if (m_p) m_p->AddRef(); }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other)
    {
        if (other.m_p) other.m_p->AddRef();
        Reset();
        m_p = other.m_p;
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != std::addressof(other)) { Reset(); m_p = other.m_p; other.m_p = nullptr; }
        return *this;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // For out parameters: drops the current reference first.
    T** put() { Reset(); return &m_p; }
    // &holder gives the holder's own address: an out parameter takes put().
    // Deleted, so that a reinterpret_cast<void**>(&holder) does not compile.
    ComPtr* operator&() = delete;
    const ComPtr* operator&() const = delete;

    void Reset() { if (m_p) { T* p = m_p; m_p = nullptr; p->Release(); } }
    void Attach(T* p) { Reset(); m_p = p; }
    T* Detach() { T* p = m_p; m_p = nullptr; return p; }

    // Hands out a new reference.
    void CopyTo(T** pp) const { if (m_p) m_p->AddRef(); *pp = m_p; }

    template <class Q>
    HRESULT As(ComPtr<Q>* out) const
    {
        return m_p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out->put()));
    }

private:
    T* m_p = nullptr;
};
