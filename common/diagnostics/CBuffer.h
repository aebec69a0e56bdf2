#pragma once
// A buffer on the C run-time heap.

#include "diagnostics/CBaseBuffer.h"

class CBuffer : public CBaseBuffer
{
public:
    CBuffer();
    ~CBuffer() override;

private:
    static void FreeBlock(void* pBlock);
    static void* ReallocBlock(void* pBlock, SIZE_T cbNew);
};
