#include "mf/FrameCopy.h"

#include "platform/ProcessorCache.h"
#include "util/StreamingCopy.h"

#include <cstring>

namespace
{
using RowCopy = void (*)(void*, const void*, size_t);

void PlainCopy(void* pDestination, const void* pSource, size_t cb)
{
    std::memcpy(pDestination, pSource, cb);
}
}

void CFrameCopy::SetLayout(UINT32 cbRow, UINT32 cRows)
{
    m_cbRow = cbRow;
    m_cRows = cRows;
    const UINT32 threshold = StreamingThreshold();
    m_bStreamToHost = threshold != 0 && FrameBytes() >= threshold;
}

UINT32 CFrameCopy::StreamingThreshold()
{
    if (!StreamingCopyAvailable()) return 0;
    // Measured (qxbench framepath): once the frame path's four buffers (input,
    // working buffer, last frame, output) fill half the last-level cache, the
    // stores win or tie even when the host reads the output right away; for
    // smaller frames such a host reads a cached output faster than the stores
    // save.
    const SIZE_T cbCache = LastLevelCacheBytes();
    const SIZE_T cbThreshold = cbCache ? cbCache / 8 : 4 * 1024 * 1024;
    return cbThreshold > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<UINT32>(cbThreshold);
}

void CFrameCopy::Copy(BYTE* pDestination, const BYTE* pSource, bool bFlip, FrameTarget target) const
{
    const bool bStream = target == FrameTarget::Host && m_bStreamToHost;
    const RowCopy copy = bStream ? &StreamingCopy : &PlainCopy;

    if (!bFlip || m_cRows < 2)
    {
        copy(pDestination, pSource, FrameBytes());
    }
    else
    {
        // Rows in reverse order: the destination is written front to back.
        for (UINT32 y = 0; y < m_cRows; ++y)
            copy(pDestination + static_cast<size_t>(y) * m_cbRow,
                 pSource + static_cast<size_t>(m_cRows - 1 - y) * m_cbRow, m_cbRow);
    }
    if (bStream) StreamingFence();
}
