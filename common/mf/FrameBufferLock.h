#pragma once
// Locks one media buffer for the life of a scope and finds a frame's rows in
// it. A 2-D buffer is locked the 2-D way and its rows are taken where they
// lie, at the buffer's own scan line 0 and pitch: its plain Lock would make
// the platform copy the image into a contiguous block and back again (and
// Wine 8's copy of a bottom-up one reads before the buffer). Only a buffer
// without a 2-D interface is locked with Lock, its rows in the order of the
// media type.

#include "mf/FrameCopy.h"
#include "util/ComPtr.h"

#include <mferror.h>
#include <mfobjects.h>

enum class FrameAccess { Read, Write };

class CFrameBufferLock
{
public:
    CFrameBufferLock(IMFMediaBuffer* pBuffer, FrameAccess access) : m_pBuffer(pBuffer), m_access(access) {}
    ~CFrameBufferLock() { Unlock(); }
    CFrameBufferLock(const CFrameBufferLock&) = delete;
    CFrameBufferLock& operator=(const CFrameBufferLock&) = delete;

    // Locks the buffer for a frame of cRows rows of cbRow bytes and proves
    // that every row lies inside it: MF_E_BUFFERTOOSMALL when the buffer's
    // pitch is narrower than a row or its memory shorter than the frame.
    // bTopDown: the row order of a buffer locked with Lock.
    HRESULT Lock(UINT32 cbRow, UINT32 cRows, bool bTopDown);

    const FramePlane& Plane() const { return m_plane; }

    // Before the end of the scope; the plane is not to be used after it.
    void Unlock();

private:
    HRESULT Lock2D(UINT32 cbRow, UINT32 cRows);
    HRESULT LockContiguous(UINT32 cbRow, UINT32 cRows, bool bTopDown);

    IMFMediaBuffer* m_pBuffer;
    FrameAccess m_access;
    ComPtr<IMF2DBuffer> m_p2D;
    bool m_bLocked = false;
    FramePlane m_plane;
};
