#pragma once
// Builds narrow text in a fixed buffer. Text that does not fit is not cut:
// the builder remembers the overflow, so a caller never opens half a path.

#include <cstddef>
#include <cstring>

class CFixedText
{
public:
    CFixedText(char* pBuffer, size_t cbBuffer) : m_pBuffer(pBuffer), m_cbBuffer(cbBuffer)
    {
        if (m_cbBuffer) m_pBuffer[0] = '\0';
        else m_fFits = false;
    }
    CFixedText(const CFixedText&) = delete;
    CFixedText& operator=(const CFixedText&) = delete;

    CFixedText& Append(const char* psz)
    {
        for (; psz && *psz; ++psz) Append(*psz);
        return *this;
    }

    CFixedText& Append(char ch)
    {
        if (!m_fFits) return *this;
        if (m_cchText + 1 >= m_cbBuffer)
        {
            m_fFits = false;
            return *this;
        }
        m_pBuffer[m_cchText++] = ch;
        m_pBuffer[m_cchText] = '\0';
        return *this;
    }

    // Appends a backslash unless the text already ends with one.
    CFixedText& EndWithBackslash()
    {
        if (m_cchText == 0 || m_pBuffer[m_cchText - 1] != '\\') Append('\\');
        return *this;
    }

    bool Fits() const { return m_fFits; }
    size_t Length() const { return m_cchText; }
    const char* Get() const { return m_pBuffer; }

private:
    char* m_pBuffer;
    size_t m_cbBuffer;
    size_t m_cchText = 0;
    bool m_fFits = true;
};
