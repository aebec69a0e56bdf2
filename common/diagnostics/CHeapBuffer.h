#pragma once
// A buffer on the process heap, which every module of the process shares.

#include "diagnostics/CBaseBuffer.h"

class CHeapBuffer : public CBaseBuffer
{
public:
    CHeapBuffer();
    ~CHeapBuffer() override;

    // A CHeapBuffer object itself on the process heap, or null.
    static CHeapBuffer* Create();
    static void Destroy(CHeapBuffer* pBuffer);

private:
    static void FreeBlock(void* pBlock);
    static void* ReallocBlock(void* pBlock, SIZE_T cbNew);
};
