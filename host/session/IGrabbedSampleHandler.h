#pragma once
// What receives the frames that reach the sample grabber sink.

#include <windows.h>

class IGrabbedSampleHandler
{
public:
    virtual ~IGrabbedSampleHandler() = default;
    // On the sink's thread, one frame at a time; pData is valid for the call only.
    virtual HRESULT OnGrabbedSample(LONGLONG time, LONGLONG duration, bool bDiscontinuity, const BYTE* pData,
                                    DWORD cbData) = 0;
};
