#pragma once
// The buffers of the frames the transform provides to the host. Downstream
// keeps a provided frame for as long as it likes; its buffer comes back into
// use once downstream has let go of it, so a stream settles on as many
// buffers as downstream holds at once, plus the stage's two.

#include "callback/CPoolBuffer.h"
#include "util/ComPtr.h"

class CFramePool
{
public:
    // A free buffer of cbCapacity bytes, with a reference; made anew when
    // none is free. Free buffers of another size, or above 2 GB when low
    // memory is preferred, are let go.
    HRESULT Take(DWORD cbCapacity, BufferPlacement placement, IMFMediaBuffer** ppBuffer);

private:
    // Beyond these, a buffer is made for one frame and goes with it.
    static const int kSlots = 8;
    ComPtr<CPoolBuffer> m_slots[kSlots];
};
