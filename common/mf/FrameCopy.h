#pragma once
// Copies one frame of DIB rows between two buffers. Each side names where the
// image's top row lies and how far it is to the next row down, so a side whose
// rows run bottom-up in memory has a negative pitch, and a 2-D buffer may have
// rows wider than the image's. Sides with the same row order and no gaps go
// as one block; any other pair row by row, inside the same pass. How the bytes
// are stored is chosen once per layout: a frame for the host's buffer, which
// this component does not read again, goes with non-temporal stores when it is
// large enough for them to win; a frame for a private buffer, read again at
// once, stays in the caches. A frame that fits in the caches goes the fastest
// cached way (util/CachedCopy.h), a larger one by memcpy, which the working
// buffer's next reader finds more of in the caches.

#include <windows.h>

enum class FrameTarget
{
    Private,  // read again soon: the working buffer the callback sees
    Host,     // handed to the host and not read again here
};

// Where one side's image lies: its top row and the signed distance from a row
// to the one below it.
struct FramePlane
{
    BYTE* pTop = nullptr;
    LONG lPitch = 0;
};

// The plane of cRows rows of cbRow bytes without gaps from pData, in the given
// row order (bottom-up: the top row is the last in memory).
FramePlane ContiguousPlane(BYTE* pData, UINT32 cbRow, UINT32 cRows, bool bTopDown);

class CFrameCopy
{
public:
    // cbRow bytes per row (a multiple of 4), cRows rows.
    void SetLayout(UINT32 cbRow, UINT32 cRows);
    // Overrides the choice for the host's buffers (benchmark and tests).
    void SetStreamingToHost(bool bStreaming) { m_bStreamToHost = bStreaming; }

    UINT32 RowBytes() const { return m_cbRow; }
    UINT32 Rows() const { return m_cRows; }
    UINT32 FrameBytes() const { return m_cbRow * m_cRows; }
    bool StreamsToHost() const { return m_bStreamToHost; }

    // Both planes hold Rows() rows of RowBytes() bytes each (the caller has
    // proven it); they do not overlap.
    void Copy(const FramePlane& destination, const FramePlane& source, FrameTarget target) const;

    // Frames of at least this many bytes go to the host with non-temporal
    // stores; 0 when the processor has none.
    static UINT32 StreamingThreshold();
    // Whether a frame of this size stays in the caches between the copies of
    // the frame path: below the streaming threshold.
    static bool FitsInCaches(UINT32 cbFrame);

private:
    UINT32 m_cbRow = 0;
    UINT32 m_cRows = 0;
    bool m_bStreamToHost = false;
    bool m_bFitsInCaches = true;
};
