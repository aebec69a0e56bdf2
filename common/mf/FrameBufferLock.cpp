#include "mf/FrameBufferLock.h"

#include "diagnostics/TraceFailure.h"

#include <cstdint>

namespace
{
INT64 Magnitude(LONG lPitch)
{
    return lPitch < 0 ? -static_cast<INT64>(lPitch) : static_cast<INT64>(lPitch);
}

// Whether cRows rows of cbRow bytes from pTop, lPitch apart, lie inside the
// cbBuffer bytes from pStart.
bool RowsInside(const FramePlane& plane, UINT32 cbRow, UINT32 cRows, const BYTE* pStart, DWORD cbBuffer)
{
    const INT64 pitch = Magnitude(plane.lPitch);
    if (pitch < cbRow) return false;
    const INT64 span = static_cast<INT64>(cRows - 1) * pitch;
    INT64 first = static_cast<INT64>(reinterpret_cast<uintptr_t>(plane.pTop))
                  - static_cast<INT64>(reinterpret_cast<uintptr_t>(pStart));
    if (plane.lPitch < 0) first -= span;
    return first >= 0 && first + span + cbRow <= static_cast<INT64>(cbBuffer);
}
}

HRESULT CFrameBufferLock::Lock(UINT32 cbRow, UINT32 cRows, bool bTopDown)
{
    if (m_bLocked || cbRow == 0 || cRows == 0 || cbRow > 0x7FFFFFFF) return E_UNEXPECTED;
    if (SUCCEEDED(m_pBuffer->QueryInterface(IID_PPV_ARGS(m_p2D.put())))) return Lock2D(cbRow, cRows);
    return LockContiguous(cbRow, cRows, bTopDown);
}

HRESULT CFrameBufferLock::Lock2D(UINT32 cbRow, UINT32 cRows)
{
    ComPtr<IMF2DBuffer2> p2D2;
    if (SUCCEEDED(m_p2D->QueryInterface(IID_PPV_ARGS(p2D2.put()))))
    {
        // The one lock that says where the buffer's memory ends.
        const MF2DBuffer_LockFlags flags =
            m_access == FrameAccess::Read ? MF2DBuffer_LockFlags_Read : MF2DBuffer_LockFlags_Write;
        BYTE* pStart = nullptr;
        DWORD cbBuffer = 0;
        RETURN_IF_FAILED(p2D2->Lock2DSize(flags, &m_plane.pTop, &m_plane.lPitch, &pStart, &cbBuffer));
        m_bLocked = true;
        RETURN_HR_IF(MF_E_BUFFERTOOSMALL, !RowsInside(m_plane, cbRow, cRows, pStart, cbBuffer));
        return S_OK;
    }

    RETURN_IF_FAILED(m_p2D->Lock2D(&m_plane.pTop, &m_plane.lPitch));
    m_bLocked = true;
    // Such a buffer tells no length of its memory, only that of its image
    // made contiguous: that must hold the frame, and its rows a frame's row.
    DWORD cbContiguous = 0;
    RETURN_IF_FAILED(m_p2D->GetContiguousLength(&cbContiguous));
    RETURN_HR_IF(MF_E_BUFFERTOOSMALL, Magnitude(m_plane.lPitch) < cbRow
                                          || cbContiguous < static_cast<UINT64>(cbRow) * cRows);
    return S_OK;
}

HRESULT CFrameBufferLock::LockContiguous(UINT32 cbRow, UINT32 cRows, bool bTopDown)
{
    BYTE* pData = nullptr;
    DWORD cbMax = 0;
    RETURN_IF_FAILED(m_pBuffer->Lock(&pData, &cbMax, nullptr));
    m_bLocked = true;
    RETURN_HR_IF(MF_E_BUFFERTOOSMALL, cbMax < static_cast<UINT64>(cbRow) * cRows);
    m_plane = ContiguousPlane(pData, cbRow, cRows, bTopDown);
    return S_OK;
}

void CFrameBufferLock::Unlock()
{
    if (!m_bLocked) return;
    m_bLocked = false;
    if (m_p2D) m_p2D->Unlock2D();
    else m_pBuffer->Unlock();
}
