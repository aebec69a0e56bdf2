/*
 * Performs by hand the copies that a frame needs, as a baseline for the transform's timing. Each
 * step function strings together moves between input, working buffer, last frame and output, and
 * the timer wraps one such step. The working buffer and last frame trade places by pointer swap,
 * so the order of calls decides what each holds.
 */
#include "FrameFloor.h"

#include "Benchmark.h"
#include "BenchOwnerThread.h"
#include "mf/FrameCopy.h"
#include "util/CachedCopy.h"
#include "util/StreamingCopy.h"

#include <cstring>
#include <utility>

namespace
{
// The transform's own choice for a frame of this size (CFrameCopy::SetLayout):
// the cached copy for a frame that fits in the caches, else memcpy into a
// private buffer and non-temporal stores into the host's.
void PrivateCopy(BYTE* pDestination, const BYTE* pSource, DWORD cb, bool bFitsInCaches)
{
    if (bFitsInCaches) CachedCopy(pDestination, pSource, cb);
    else std::memcpy(pDestination, pSource, cb);
}

void CopyToOutput(BYTE* pOutput, const BYTE* pSource, DWORD cbFrame, bool bFitsInCaches)
{
    if (bFitsInCaches)
    {
        CachedCopy(pOutput, pSource, cbFrame);
        return;
    }
    StreamingCopy(pOutput, pSource, cbFrame);
    // Non-temporal stores are weakly ordered; the fence belongs to the copy and so falls inside
    // the timed step.
    StreamingFence();
}
}

void CopyToOutput(BYTE* pOutput, const BYTE* pSource, DWORD cbFrame)
{
    CopyToOutput(pOutput, pSource, cbFrame, CFrameCopy::FitsInCaches(cbFrame));
}

FrameFloor::FrameFloor(DWORD cbFrame, DWORD cbRow, const BYTE* pInput, BYTE* pOutput, BenchOwnerThread* pOwner)
    : m_cbFrame(cbFrame), m_cbRow(cbRow), m_pInput(pInput), m_pOutput(pOutput), m_pOwner(pOwner)
{
    // Decided once for the whole frame, so row-wise copies follow the frame's size, not the row's.
    m_bFitsInCaches = CFrameCopy::FitsInCaches(cbFrame);
    m_work = std::make_unique<BenchBlock>(cbFrame, 0);
    m_last = std::make_unique<BenchBlock>(cbFrame, 0);
    m_pWork = m_work->Data();
    m_pLast = m_last->Data();
}

bool FrameFloor::IsValid() const
{
    // The row size is tested before the modulo, which would otherwise divide by zero. A block that
    // failed to lock shows up here as a null pointer.
    return m_pInput && m_pOutput && m_pWork && m_pLast && m_cbRow && m_cbFrame % m_cbRow == 0;
}

void FrameFloor::ToOutput(const BYTE* pSource)
{
    CopyToOutput(m_pOutput, pSource, m_cbFrame, m_bFitsInCaches);
}

void FrameFloor::InToOut()
{
    ToOutput(m_pInput);
}

void FrameFloor::In()
{
    PrivateCopy(m_pWork, m_pInput, m_cbFrame, m_bFitsInCaches);
}

void FrameFloor::InFlipped()
{
    const DWORD rows = m_cbFrame / m_cbRow;
    // With 480 rows, working row 0 comes from input row 479 and row 479 from input row 0.
    for (DWORD y = 0; y < rows; ++y)
        PrivateCopy(m_pWork + static_cast<size_t>(y) * m_cbRow, m_pInput + static_cast<size_t>(rows - 1 - y) * m_cbRow,
                    m_cbRow, m_bFitsInCaches);
}

void FrameFloor::OutKept()
{
    // Must precede the swap, after which the working pointer refers to the older frame, to be
    // overwritten by the next input copy.
    ToOutput(m_pWork);
    std::swap(m_pWork, m_pLast);  // the rotation: a kept frame costs no copy
}

void FrameFloor::Kept()
{
    std::swap(m_pWork, m_pLast);
}

void FrameFloor::OutRepeated()
{
    // Until a frame has been kept, this sends out the zero-filled initial block.
    ToOutput(m_pLast);
}

void OneCopy(FrameFloor& floor, int)
{
    floor.InToOut();
}

void TwoCopies(FrameFloor& floor, int)
{
    floor.In();
    floor.OutKept();
}

void TwoCopiesAndRoundTrip(FrameFloor& floor, int)
{
    floor.In();
    // Needs a floor built with an owner thread. The trip sits between the copies, while the frame
    // waits in the working buffer.
    floor.Owner()->RoundTrip();
    floor.OutKept();
}

double TimeFloor(FloorStep step, FrameFloor& floor, int nFrame)
{
    const double start = NowMicroseconds();
    step(floor, nFrame);
    return NowMicroseconds() - start;
}
