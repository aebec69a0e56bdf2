#include "callback/CFramePool.h"

HRESULT CFramePool::Take(DWORD cbCapacity, BufferPlacement placement, IMFMediaBuffer** ppBuffer)
{
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = nullptr;
    int iEmpty = -1;
    for (int i = 0; i < kSlots; ++i)
    {
        ComPtr<CPoolBuffer>& slot = m_slots[i];
        if (slot && slot->IsFree())
        {
            DWORD cbMax = 0;
            slot->GetMaxLength(&cbMax);
            if (cbMax == cbCapacity && (placement != BufferPlacement::LowPreferred || slot->IsLow()))
            {
                *ppBuffer = slot.Get();
                (*ppBuffer)->AddRef();
                return S_OK;
            }
            slot.Reset();
        }
        if (!slot && iEmpty < 0) iEmpty = i;
    }

    ComPtr<CPoolBuffer> pBuffer;
    const HRESULT hr = CPoolBuffer::Create(cbCapacity, placement, pBuffer.put());
    if (FAILED(hr)) return hr;
    if (iEmpty >= 0) m_slots[iEmpty] = pBuffer;
    *ppBuffer = pBuffer.Detach();
    return S_OK;
}
