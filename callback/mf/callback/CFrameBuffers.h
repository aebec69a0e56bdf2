#pragma once
// The two private frame buffers of the callback stage, which swap roles: the
// working buffer that the callback sees, and the last frame kept. A kept
// frame's working buffer becomes the last frame and the previous last frame
// the next working buffer, so keeping a frame copies nothing.

#include "util/ComPtr.h"

#include <mfobjects.h>

class CFrameBuffers
{
public:
    // The working sample for the next frame, with room for cbCapacity bytes,
    // no attributes and no current length. Made anew when there is none or
    // the one at hand is too small.
    HRESULT GetWorking(DWORD cbCapacity, IMFSample** ppSample);

    // The working frame is kept: it becomes the last frame, and the previous
    // last frame becomes the next working buffer.
    void KeepWorking();

    // Something else (a hand-off that outlived its wait) may still write into
    // the working buffer: it is let go and never taken into the rotation again.
    // Also for a new input type, whose frames need a buffer of their own size.
    void LetGoOfWorking();

    // The last frame kept; before any, an all-zero frame of the working
    // buffer's capacity.
    HRESULT GetLast(IMFSample** ppSample);

    // No frame has been kept for a new output type.
    void ForgetLast();

    // The one buffer of pSample when it is the working sample or the last
    // frame (no reference added), else null: the frame path copies into and
    // out of its own buffers without asking the sample every frame.
    IMFMediaBuffer* BufferOf(IMFSample* pSample) const;

private:
    struct Frame
    {
        ComPtr<IMFSample> pSample;
        ComPtr<IMFMediaBuffer> pBuffer;  // the sample's one buffer
        DWORD cbCapacity = 0;
    };

    static HRESULT MakeFrame(DWORD cbCapacity, bool bZeroed, Frame& out);

    Frame m_working;
    Frame m_last;
};
