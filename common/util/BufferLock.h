/*
 * Pairs one successful IMFMediaBuffer::Lock with the Unlock in the destructor; the buffer is
 * borrowed without a reference, so it has to outlive the object.
 */
#pragma once
// Locks a media buffer for the life of a scope.

#include <mfobjects.h>

class CBufferLock
{
public:
    explicit CBufferLock(IMFMediaBuffer* pBuffer) : m_pBuffer(pBuffer) {}
    ~CBufferLock() { if (m_pData) m_pBuffer->Unlock(); }
    CBufferLock(const CBufferLock&) = delete;
    CBufferLock& operator=(const CBufferLock&) = delete;

    HRESULT Lock()
    {
        HRESULT hr = m_pBuffer->Lock(&m_pData, &m_cbMaxLength, &m_cbCurrentLength);
        // A null pointer tells the destructor that there is nothing to unlock.
        if (FAILED(hr)) m_pData = nullptr;
        return hr;
    }

    BYTE* Data() const { return m_pData; }
    DWORD MaxLength() const { return m_cbMaxLength; }
    DWORD CurrentLength() const { return m_cbCurrentLength; }

private:
    IMFMediaBuffer* m_pBuffer;
    BYTE* m_pData = nullptr;
    DWORD m_cbMaxLength = 0;
    DWORD m_cbCurrentLength = 0;
};
