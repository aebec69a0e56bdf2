/*
 * Allocates only a SAFEARRAY descriptor and points it at a guarded buffer as large as the product
 * of the bounds; if either cannot be had, the array stays null.
 */
#include "fuzz/GuardedArray.h"

GuardedArray::GuardedArray(const std::vector<SAFEARRAYBOUND>& bounds)
{
    ULONGLONG cb = bounds.empty() ? 0 : 1;
    for (const SAFEARRAYBOUND& bound : bounds) cb *= bound.cElements;
    // Bounds of 3 and 5 give 15 bytes; more than 0x1000000, which is 16 MiB, is turned down.
    if (cb > 0x1000000 || FAILED(SafeArrayAllocDescriptor(static_cast<UINT>(bounds.size()), &m_pArray))) return;
    m_cb = static_cast<DWORD>(cb);
    m_pBuffer = PlacedBuffer::CreateGuarded(m_cb);
    if (!m_pBuffer)
    {
        SafeArrayDestroyDescriptor(m_pArray);
        m_pArray = nullptr;
        return;
    }
    m_pArray->cbElements = 1;
    m_pArray->fFeatures = FADF_STATIC | FADF_FIXEDSIZE;
    m_pArray->pvData = m_pBuffer->Data();
    // The descriptor keeps its dimensions rightmost first.
    for (size_t i = 0; i < bounds.size(); ++i) m_pArray->rgsabound[bounds.size() - 1 - i] = bounds[i];
}

GuardedArray::~GuardedArray()
{
    if (!m_pArray) return;
    m_pArray->pvData = nullptr;
    SafeArrayDestroyDescriptor(m_pArray);
}
