#pragma once
// What the transform's pipeline asks of the callback facility: the stage each
// frame passes through, and the buffers it keeps. Called under the transform
// lock.

#include "callback/FrameOutcome.h"
#include "mf/FrameCopy.h"
#include "mf/FrameFormats.h"

#include <mfobjects.h>

class IFrameStage
{
public:
    // Runs on the working sample of every frame (already in the output's row
    // order); frame describes it as the callback is told. The result's hr:
    // S_OK and other successes, its pFrame goes on (the working sample, or
    // the last frame kept); S_FALSE, the frame is dropped; a failure, it is
    // lost. Its fate says why the callback did not see the frame.
    virtual FrameOutcome DeliverToCallback(const OutputFormat& frame, IMFSample* pSample) = 0;

    // Whether a frame would reach an application's callback now. Without one
    // the stage leaves every frame untouched.
    virtual bool IsCallbackBound() = 0;

    // The working sample the callback sees, with room for cbCapacity bytes.
    virtual HRESULT GetWorkingFrame(DWORD cbCapacity, IMFSample** ppSample) = 0;
    // The working sample or the last frame goes to the host as the sample
    // the transform provides (the sample itself, or once that has gone out,
    // a new sample over its buffer). It is never written again.
    virtual HRESULT HandOutFrame(IMFSample* pFrame, IMFSample** ppSample) = 0;
    // The one buffer of the working sample or the last frame (no reference
    // added), else null.
    virtual IMFMediaBuffer* FrameBufferOf(IMFSample* pSample) const = 0;
    // Where cRows rows of cbRow bytes lie in the working sample or the last
    // frame, in the given row order: E_UNEXPECTED for any other sample,
    // MF_E_BUFFERTOOSMALL when they do not fit. The stage's buffers stay
    // locked while it holds them.
    virtual HRESULT FramePlaneOf(IMFSample* pSample, UINT32 cbRow, UINT32 cRows, bool bTopDown,
                                 FramePlane* pPlane) const = 0;
    // A flush: buffers kept for later frames that nobody holds go.
    virtual void LetGoOfFreeFrames() = 0;
    // The stream ended or stopped, or the input type changed (the working
    // sample was sized for the old one): the working sample goes, and no
    // buffer is kept for later frames; one downstream holds goes once it lets
    // go. The last frame stays.
    virtual void LetGoOfStreamFrames() = 0;
    // The output type changed: no frame is kept for it yet.
    virtual void ForgetLastFrame() = 0;

protected:
    ~IFrameStage() = default;
};
