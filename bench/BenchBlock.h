#pragma once
// Memory of the same kind as the transform's buffers (the platform's memory
// buffers), locked for its whole life, so that a hand-made floor and the
// transform copy between equally placed blocks.

#include "util/ComPtr.h"

#include <cstring>
#include <mfapi.h>

class BenchBlock
{
public:
    BenchBlock(DWORD cb, BYTE fill)
    {
        if (FAILED(MFCreateMemoryBuffer(cb, m_pBuffer.put())) || FAILED(m_pBuffer->Lock(&m_pData, nullptr, nullptr)))
        {
            m_pData = nullptr;
            return;
        }
        std::memset(m_pData, fill, cb);
    }
    ~BenchBlock() { if (m_pData) m_pBuffer->Unlock(); }
    BenchBlock(const BenchBlock&) = delete;
    BenchBlock& operator=(const BenchBlock&) = delete;
    BYTE* Data() const { return m_pData; }

private:
    ComPtr<IMFMediaBuffer> m_pBuffer;
    BYTE* m_pData = nullptr;
};
