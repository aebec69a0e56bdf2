/*
 * Backs CBaseBuffer with realloc and free; realloc treats the initial null block as a new
 * allocation.
 */
#include "diagnostics/CBuffer.h"

#include <cstdlib>

CBuffer::CBuffer() : CBaseBuffer(&CBuffer::FreeBlock, &CBuffer::ReallocBlock)
{
}

CBuffer::~CBuffer()
{
    ReleaseStorage();
}

void CBuffer::FreeBlock(void* pBlock)
{
    std::free(pBlock);
}

void* CBuffer::ReallocBlock(void* pBlock, SIZE_T cbNew)
{
    return std::realloc(pBlock, cbNew);
}
