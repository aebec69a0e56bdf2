#include "mf/FrameCopy.h"

#include "platform/ProcessorCache.h"
#include "util/CachedCopy.h"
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

FramePlane ContiguousPlane(BYTE* pData, UINT32 cbRow, UINT32 cRows, bool bTopDown)
{
    const LONG lRow = static_cast<LONG>(cbRow);
    FramePlane plane;
    plane.pTop = bTopDown || cRows == 0 ? pData : pData + static_cast<ptrdiff_t>(cRows - 1) * lRow;
    plane.lPitch = bTopDown ? lRow : -lRow;
    return plane;
}

void CFrameCopy::SetLayout(UINT32 cbRow, UINT32 cRows)
{
    m_cbRow = cbRow;
    m_cRows = cRows;
    m_bFitsInCaches = FitsInCaches(FrameBytes());
    m_bStreamToHost = !m_bFitsInCaches;
}

bool CFrameCopy::FitsInCaches(UINT32 cbFrame)
{
    const UINT32 threshold = StreamingThreshold();
    return threshold == 0 || cbFrame < threshold;
}

UINT32 CFrameCopy::StreamingThreshold()
{
    if (!StreamingCopyAvailable()) return 0;
    // Measured (qxbench framepath): once the frame path's four buffers (input,
    // working buffer, last frame, output) fill half the last-level cache, the
    // stores win or tie even when the host reads the output right away; for
    // smaller frames such a host reads a cached output faster than the stores
    // save. Below it the string move makes a kept frame's two copies a third
    // faster than memcpy; above it, its working buffer is read back slower.
    const SIZE_T cbCache = LastLevelCacheBytes();
    const SIZE_T cbThreshold = cbCache ? cbCache / 8 : 4 * 1024 * 1024;
    return cbThreshold > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<UINT32>(cbThreshold);
}

void CFrameCopy::Copy(const FramePlane& destination, const FramePlane& source, FrameTarget target) const
{
    if (m_cRows == 0) return;
    const bool bStream = target == FrameTarget::Host && m_bStreamToHost;
    const RowCopy copy = bStream ? &StreamingCopy : m_bFitsInCaches ? &CachedCopy : &PlainCopy;
    const LONG lRow = static_cast<LONG>(m_cbRow);
    const ptrdiff_t lastRow = static_cast<ptrdiff_t>(m_cRows) - 1;

    if (destination.lPitch == source.lPitch && (source.lPitch == lRow || source.lPitch == -lRow))
    {
        // The same order without gaps: one block from each side's first row in memory.
        const ptrdiff_t toFirst = source.lPitch < 0 ? lastRow * source.lPitch : 0;
        copy(destination.pTop + toFirst, source.pTop + toFirst, FrameBytes());
    }
    else
    {
        // Row by row, the destination written front to back.
        const bool bUp = destination.lPitch < 0;
        for (ptrdiff_t i = 0; i <= lastRow; ++i)
        {
            const ptrdiff_t y = bUp ? lastRow - i : i;
            copy(destination.pTop + y * destination.lPitch, source.pTop + y * source.lPitch, m_cbRow);
        }
    }
    if (bStream) StreamingFence();
}
