#pragma once
// One stream of a multi-camera application: a transform of its own with its
// own input and output samples, bound in one of the frame path's modes, and
// beside it the hand-made floor of the same copies between buffers of its own.

#include "BenchMedia.h"
#include "FramePathModes.h"
#include "util/ComPtr.h"
#include "util/Handle.h"

#include <memory>
#include <vector>

class BenchOwnerThread;

class BenchStream
{
public:
    // False when any piece could not be made.
    bool Make(const FrameSize& size, const FramePathMode& mode, BenchOwnerThread& owner);

    // cFrames frames through the transform, on the calling thread.
    void RunFrames(int cFrames);
    // cFrames steps of the mode's floor, on the calling thread; a mode that
    // calls in the owning thread makes its round trip with an event of the
    // stream's own, so that several streams can make theirs at once.
    void RunFloor(int cFrames);

    // Frames that came out, that a busy owning thread skipped, and that failed.
    int Delivered() const { return m_cDelivered; }
    int Skipped() const { return m_cSkipped; }
    int Failed() const { return m_cFailed; }
    void ResetCounts() { m_cDelivered = m_cSkipped = m_cFailed = 0; }

private:
    const FramePathMode* m_pMode = nullptr;
    BenchOwnerThread* m_pOwner = nullptr;
    CHandle m_hPong;
    ComPtr<IMFTransform> m_pTransform;
    ComPtr<IMFSample> m_pInput, m_pOutput;
    std::unique_ptr<BenchBlock> m_input, m_output;
    std::unique_ptr<FrameFloor> m_floor;
    int m_nFrame = 0;
    int m_cDelivered = 0, m_cSkipped = 0, m_cFailed = 0;
};

// cStreams streams of one size and mode, each with its transform's buffers
// made by a few frames and its counts cleared; false (and a row that says
// so) when one could not be made.
bool MakeStreams(int cStreams, const FrameSize& size, const FramePathMode& mode, BenchOwnerThread& owner,
                 std::vector<std::unique_ptr<BenchStream>>* pStreams);
