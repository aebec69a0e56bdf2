#pragma once
// Copies one frame of DIB rows between two buffers: as one block, or with the
// row order reversed inside the same pass. How the bytes are stored is chosen
// once per layout: a frame for the host's buffer, which this component does
// not read again, goes with non-temporal stores when it is large enough for
// them to win; a frame for a private buffer, read again at once, stays in the
// caches.

#include <windows.h>

enum class FrameTarget
{
    Private,  // read again soon: the working buffer the callback sees
    Host,     // handed to the host and not read again here
};

class CFrameCopy
{
public:
    // cbRow bytes per row (a multiple of 4), cRows rows.
    void SetLayout(UINT32 cbRow, UINT32 cRows);
    // Overrides the choice for the host's buffers (benchmark and tests).
    void SetStreamingToHost(bool bStreaming) { m_bStreamToHost = bStreaming; }

    UINT32 FrameBytes() const { return m_cbRow * m_cRows; }
    bool StreamsToHost() const { return m_bStreamToHost; }

    // Both buffers hold at least FrameBytes(); they do not overlap.
    void Copy(BYTE* pDestination, const BYTE* pSource, bool bFlip, FrameTarget target) const;

    // Frames of at least this many bytes go to the host with non-temporal
    // stores; 0 when the processor has none.
    static UINT32 StreamingThreshold();

private:
    UINT32 m_cbRow = 0;
    UINT32 m_cRows = 0;
    bool m_bStreamToHost = false;
};
