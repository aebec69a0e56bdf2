/*
 * Backs CBaseBuffer with the process heap, and can place the buffer object there too; an object
 * from Create must end in Destroy, not delete.
 */
#include "diagnostics/CHeapBuffer.h"

#include <new>

CHeapBuffer::CHeapBuffer() : CBaseBuffer(&CHeapBuffer::FreeBlock, &CHeapBuffer::ReallocBlock)
{
}

CHeapBuffer::~CHeapBuffer()
{
    ReleaseStorage();
}

CHeapBuffer* CHeapBuffer::Create()
{
    void* pv = HeapAlloc(GetProcessHeap(), 0, sizeof(CHeapBuffer));
    return pv ? new (pv) CHeapBuffer() : nullptr;
}

void CHeapBuffer::Destroy(CHeapBuffer* pBuffer)
{
    if (!pBuffer) return;
    pBuffer->~CHeapBuffer();
    HeapFree(GetProcessHeap(), 0, pBuffer);
}

void CHeapBuffer::FreeBlock(void* pBlock)
{
    HeapFree(GetProcessHeap(), 0, pBlock);
}

void* CHeapBuffer::ReallocBlock(void* pBlock, SIZE_T cbNew)
{
    // Unlike realloc, HeapReAlloc needs an existing block, so the first allocation is separate.
    if (!pBlock) return HeapAlloc(GetProcessHeap(), 0, cbNew);
    return HeapReAlloc(GetProcessHeap(), 0, pBlock, cbNew);
}
