#pragma once
// What a frame media source asks for each frame: a sample holding the
// picture of that frame. Time stamps are set by the source.

#include <mfobjects.h>

class ISampleProvider
{
public:
    virtual ~ISampleProvider() = default;
    // index counts from 0; called on a thread of the media session.
    virtual HRESULT MakeSample(UINT32 index, IMFSample** ppSample) = 0;
};
