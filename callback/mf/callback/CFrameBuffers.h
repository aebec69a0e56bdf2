#pragma once
// The two private frame buffers of the callback stage, which swap roles: the
// working buffer that the callback sees, and the last frame kept. A kept
// frame's working buffer becomes the last frame and the previous last frame
// the next working buffer, so keeping a frame copies nothing. A frame handed
// out to the host is never written again: it leaves the rotation, and its
// buffer comes back from the pool once downstream has let go of it.

#include "callback/CFramePool.h"
#include "mf/FrameCopy.h"
#include "util/ComPtr.h"

#include <mfobjects.h>

class CFrameBuffers
{
public:
    // The working sample for the next frame, with room for cbCapacity bytes,
    // no attributes and no current length. Made anew when there is none, the
    // one at hand is too small, lies above 2 GB where low memory is
    // preferred, or was handed out; bPooled: its buffer comes from the pool,
    // as a frame that may be handed out needs. Low memory spares a callback
    // that takes a 32-bit address a copy of every frame; a frame that lies
    // above 2 GB all the same gets one from the dispatcher.
    HRESULT GetWorking(DWORD cbCapacity, bool bPooled, BufferPlacement placement, IMFSample** ppSample);

    // The working sample or the last frame goes to the host as a sample of
    // its own. The first time, the sample itself; once it has gone out, a new
    // sample over its buffer (a repeat carries times of its own).
    HRESULT HandOut(IMFSample* pFrame, IMFSample** ppSample);

    // The working frame is kept: it becomes the last frame, and the previous
    // last frame becomes the next working buffer.
    void KeepWorking();

    // Something else (a hand-off that outlived its wait) may still write into
    // the working buffer: it is let go and never taken into the rotation again.
    void LetGoOfWorking();

    // The stream paused (a flush): the pool's free buffers go, and those
    // downstream holds come back to it.
    void LetGoOfFreeBuffers();

    // The stream ended or stopped, or its input type changed (whose frames
    // need buffers of their own size): the working buffer goes, and the pool
    // keeps nothing for later frames (a buffer downstream holds goes with its
    // last reference). The last frame stays.
    void LetGoOfStreamBuffers();

    // The last frame kept; before any, an all-zero frame of the working
    // buffer's capacity.
    HRESULT GetLast(IMFSample** ppSample);

    // No frame has been kept for a new output type.
    void ForgetLast();

    // The one buffer of pSample when it is the working sample or the last
    // frame (no reference added), else null: the frame path copies into and
    // out of its own buffers without asking the sample every frame.
    IMFMediaBuffer* BufferOf(IMFSample* pSample) const;

    // The first byte of pSample's buffer when it is the working sample or the
    // last frame and holds at least cbFrame bytes: E_UNEXPECTED for any other
    // sample, MF_E_BUFFERTOOSMALL when they do not fit.
    HRESULT DataOf(IMFSample* pSample, DWORD cbFrame, BYTE** ppData) const;

    // Where cRows rows of cbRow bytes lie, in the given row order, in the
    // buffer of pSample when it is the working sample or the last frame:
    // E_UNEXPECTED for any other sample, MF_E_BUFFERTOOSMALL when they do not fit.
    HRESULT PlaneOf(IMFSample* pSample, UINT32 cbRow, UINT32 cRows, bool bTopDown, FramePlane* pPlane) const;

private:
    // A private buffer stays locked for as long as it is held: a frame copies
    // into and out of it without a lock (and the interface query of one)
    // per frame. Moving a frame moves its lock; the lock ends before the
    // buffer's last reference goes.
    struct Frame
    {
        Frame() = default;
        Frame(Frame&& other) noexcept { Swap(other); }
        Frame& operator=(Frame&& other) noexcept;
        ~Frame();
        void Swap(Frame& other) noexcept;

        ComPtr<IMFSample> pSample;
        ComPtr<IMFMediaBuffer> pBuffer;  // the sample's one buffer
        BYTE* pData = nullptr;           // while locked
        DWORD cbCapacity = 0;
        bool bHandedOut = false;         // downstream may hold it: read only
    };

    const Frame* FrameOf(IMFSample* pSample) const;
    Frame* FrameOf(IMFSample* pSample);

    HRESULT MakeFrame(DWORD cbCapacity, bool bZeroed, bool bPooled, Frame& out);
    HRESULT MakeBuffer(DWORD cbCapacity, bool bPooled, IMFMediaBuffer** ppBuffer);

    CFramePool m_pool;
    // Where the working frame asked for last wants its memory; the last frame
    // made before any is kept becomes a working buffer in its turn.
    BufferPlacement m_placement = BufferPlacement::Anywhere;
    Frame m_working;
    Frame m_last;
};
