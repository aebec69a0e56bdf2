#pragma once
// The buffers of the frames the transform provides to the host. Downstream
// keeps a provided frame for as long as it likes; its buffer comes back into
// use once downstream has let go of it, so a stream settles on as many
// buffers as downstream holds at once, plus the stage's two. Free buffers
// beyond the most that recent frames had in use at once are let go, so a
// burst that is over gives its memory back within two windows of frames.
// Used under the transform lock; downstream lets go on threads of its own.

#include "callback/CPoolBuffer.h"
#include "util/ComPtr.h"

class CFramePool
{
public:
    // A free buffer of cbCapacity bytes, with a reference; made anew when
    // none is free. Free buffers of another size, or above 2 GB when low
    // memory is preferred, are let go, and so are free ones beyond what
    // recent frames needed.
    HRESULT Take(DWORD cbCapacity, BufferPlacement placement, IMFMediaBuffer** ppBuffer);

    // Every free buffer goes; those downstream holds come back when it lets go.
    void LetGoOfFree();
    // Nothing is kept for later frames: the free buffers go now, those
    // downstream holds with its last reference to them.
    void LetGoOfAll();

    // Buffers kept that nobody but the pool holds.
    int FreeCount();

private:
    // Beyond these, a buffer is made for one frame and goes with it.
    static const int kSlots = 8;
    // The frames of one window of the count of buffers in use at once.
    static const int kWindowFrames = 32;

    // Counts cInUse buffers in use as a frame takes one; the buffers to keep:
    // the most in use at once in this window or the one before.
    int CountInUse(int cInUse);
    // Free buffers beyond cKept go; pTaken is not counted.
    void LetGoOfFreeBeyond(int cKept, const CPoolBuffer* pTaken);

    ComPtr<CPoolBuffer> m_slots[kSlots];
    int m_cWindowTakes = 0;
    int m_cWindowPeak = 0;
    int m_cPreviousPeak = 0;
};
