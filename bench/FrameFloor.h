#pragma once
// The hand-made floor of a frame: the block copies that a mode of the frame
// path strictly needs, done by hand between platform memory buffers in the
// transform's roles (input, working buffer, last frame, output). A copy into
// the output is stored the way the transform stores into a host's buffer
// (non-temporal stores from CFrameCopy::StreamingThreshold() bytes on), and
// every copy of a frame that fits in the caches the fastest cached way
// (util/CachedCopy.h), as the transform's copies go; so every benchmark group
// sets the transform against the same floor.

#include "BenchBlock.h"

#include <memory>

class BenchOwnerThread;

class FrameFloor
{
public:
    // cbRow bytes per row, cbFrame bytes in all. Input and output are shared
    // (as the samples are); the working buffer and the last frame are the
    // floor's own, as each transform has its own.
    FrameFloor(DWORD cbFrame, DWORD cbRow, const BYTE* pInput, BYTE* pOutput, BenchOwnerThread* pOwner = nullptr);
    FrameFloor(const FrameFloor&) = delete;
    FrameFloor& operator=(const FrameFloor&) = delete;

    bool IsValid() const;
    DWORD FrameBytes() const { return m_cbFrame; }
    BYTE* Work() const { return m_pWork; }
    BenchOwnerThread* Owner() const { return m_pOwner; }

    void InToOut();     // input to output: the frame nobody looks at
    void In();          // input to the working buffer
    void InFlipped();   // the same, the rows in reverse order
    void OutKept();     // working buffer to output; it becomes the last frame
    void Kept();        // the working buffer went out itself: it becomes the last frame
    void OutRepeated(); // last frame to output

private:
    void ToOutput(const BYTE* pSource);

    DWORD m_cbFrame;
    DWORD m_cbRow;
    bool m_bFitsInCaches;
    const BYTE* m_pInput;
    BYTE* m_pOutput;
    std::unique_ptr<BenchBlock> m_work, m_last;
    BYTE* m_pWork = nullptr;
    BYTE* m_pLast = nullptr;
    BenchOwnerThread* m_pOwner;
};

// A copy of cbFrame bytes into a host's output, stored as the transform
// stores it for a frame of that size.
void CopyToOutput(BYTE* pOutput, const BYTE* pSource, DWORD cbFrame);

// One frame's worth of a floor; nFrame counts the frames of the run.
using FloorStep = void (*)(FrameFloor&, int nFrame);

// The floors every group uses.
void OneCopy(FrameFloor& floor, int nFrame);
void TwoCopies(FrameFloor& floor, int nFrame);
void TwoCopiesAndRoundTrip(FrameFloor& floor, int nFrame);

// Microseconds of one step.
double TimeFloor(FloorStep step, FrameFloor& floor, int nFrame);
