#pragma once
// What a frame media source asks for each frame: a sample holding the
// picture of that frame. Time stamps are set by the source.

#include <mfobjects.h>

class ISampleProvider
{
public:
    virtual ~ISampleProvider() = default;
    // index counts from 0; called on a thread of the media session, which
    // must not wait: E_PENDING when the frame is not ready yet (the source
    // asks again), MF_E_END_OF_STREAM after the last frame.
    virtual HRESULT MakeSample(UINT32 index, IMFSample** ppSample) = 0;
};
