#pragma once
// The media source as its stream sees it: a source that hears when the
// stream has sent its end.

#include <mfidl.h>

class IFrameStreamOwner : public IMFMediaSource
{
public:
    // Called outside the stream's lock.
    virtual void OnStreamEnded() = 0;

protected:
    virtual ~IFrameStreamOwner() = default;
};
