#include "callback/CFramePool.h"

#include <algorithm>

namespace
{
bool Fits(CPoolBuffer& buffer, DWORD cbCapacity, BufferPlacement placement)
{
    DWORD cbMax = 0;
    buffer.GetMaxLength(&cbMax);
    return cbMax == cbCapacity && (placement != BufferPlacement::LowPreferred || buffer.IsLow());
}
}

HRESULT CFramePool::Take(DWORD cbCapacity, BufferPlacement placement, IMFMediaBuffer** ppBuffer)
{
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = nullptr;
    // One pass: held buffers are counted, the first free one that fits is
    // taken, the others that fit are spares, and free ones that do not fit go.
    CPoolBuffer* pTaken = nullptr;
    int iEmpty = -1, cHeld = 0, cSpare = 0;
    for (int i = 0; i < kSlots; ++i)
    {
        ComPtr<CPoolBuffer>& slot = m_slots[i];
        if (slot && !slot->IsFree())
        {
            ++cHeld;
            continue;
        }
        if (slot && Fits(*slot.Get(), cbCapacity, placement))
        {
            if (pTaken)
                ++cSpare;
            else
                pTaken = slot.Get();
            continue;
        }
        slot.Reset();
        if (iEmpty < 0) iEmpty = i;
    }

    const int cInUse = cHeld + 1;
    const int cKept = CountInUse(cInUse);
    if (cSpare > cKept - cInUse) LetGoOfFreeBeyond(cKept - cInUse, pTaken);
    if (pTaken)
    {
        *ppBuffer = pTaken;
        pTaken->AddRef();
        return S_OK;
    }

    ComPtr<CPoolBuffer> pBuffer;
    const HRESULT hr = CPoolBuffer::Create(cbCapacity, placement, pBuffer.put());
    if (FAILED(hr)) return hr;
    if (iEmpty >= 0) m_slots[iEmpty] = pBuffer;
    *ppBuffer = pBuffer.Detach();
    return S_OK;
}

int CFramePool::CountInUse(int cInUse)
{
    if (++m_cWindowTakes > kWindowFrames)
    {
        m_cPreviousPeak = m_cWindowPeak;
        m_cWindowPeak = 0;
        m_cWindowTakes = 1;
    }
    m_cWindowPeak = std::max(m_cWindowPeak, cInUse);
    return std::max(m_cWindowPeak, m_cPreviousPeak);
}

void CFramePool::LetGoOfFreeBeyond(int cKept, const CPoolBuffer* pTaken)
{
    for (ComPtr<CPoolBuffer>& slot : m_slots)
    {
        if (!slot || slot.Get() == pTaken || !slot->IsFree()) continue;
        if (cKept > 0)
            --cKept;
        else
            slot.Reset();
    }
}

void CFramePool::LetGoOfFree()
{
    LetGoOfFreeBeyond(0, nullptr);
}

// A buffer downstream holds has a reference of its own: dropping the pool's
// leaves it to downstream, whose last Release frees it on whatever thread.
void CFramePool::LetGoOfAll()
{
    for (ComPtr<CPoolBuffer>& slot : m_slots) slot.Reset();
    m_cWindowTakes = m_cWindowPeak = m_cPreviousPeak = 0;
}

int CFramePool::FreeCount()
{
    int cFree = 0;
    for (ComPtr<CPoolBuffer>& slot : m_slots)
        if (slot && slot->IsFree()) ++cFree;
    return cFree;
}
