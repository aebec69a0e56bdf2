#pragma once
// What the transform's pipeline asks of the callback facility: the stage each
// frame passes through, and the buffers it keeps. Called under the transform
// lock.

#include "callback/FrameFate.h"
#include "mf/FrameCopy.h"
#include "mf/FrameFormats.h"

#include <mfobjects.h>

class IFrameStage
{
public:
    // Runs on the working sample of every frame (already in the output's row
    // order); frame describes it as the callback is told. S_OK and other
    // successes: the frame in *ppFrame goes on (the working sample, or the
    // last frame kept); S_FALSE: the frame is dropped and the next frame that
    // goes on is marked as a discontinuity.
    virtual HRESULT DeliverToCallback(const OutputFormat& frame, IMFSample* pSample, IMFSample** ppFrame) = 0;

    // Why the last frame did not pass through the callback (Passed: it did,
    // or nobody was bound); reading it resets it.
    virtual FrameFate TakeFrameFate() = 0;

    // A frame was dropped since the last frame delivered: the next frame
    // delivered is marked. The pipeline takes the mark (reads and clears it)
    // once a frame has reached the host's output sample, so a failed
    // delivery keeps it.
    virtual BOOL TakeDiscontinuityMark() = 0;

    // Whether a frame would reach an application's callback now. Without one
    // the stage leaves every frame untouched.
    virtual bool IsCallbackBound() = 0;

    // The working sample the callback sees, with room for cbCapacity bytes.
    virtual HRESULT GetWorkingFrame(DWORD cbCapacity, IMFSample** ppSample) = 0;
    // The one buffer of the working sample or the last frame (no reference
    // added), else null.
    virtual IMFMediaBuffer* FrameBufferOf(IMFSample* pSample) const = 0;
    // Where cRows rows of cbRow bytes lie in the working sample or the last
    // frame, in the given row order: E_UNEXPECTED for any other sample,
    // MF_E_BUFFERTOOSMALL when they do not fit. The stage's buffers stay
    // locked while it holds them.
    virtual HRESULT FramePlaneOf(IMFSample* pSample, UINT32 cbRow, UINT32 cRows, bool bTopDown,
                                 FramePlane* pPlane) const = 0;
    // The input type changed: the working sample was sized for the old one.
    virtual void LetGoOfWorkingFrame() = 0;
    // The output type changed: no frame is kept for it yet.
    virtual void ForgetLastFrame() = 0;

protected:
    ~IFrameStage() = default;
};
