#pragma once
// Media Foundation samples of the host: one memory buffer each.

#include "picture/DibImage.h"

#include <mfobjects.h>

// An empty sample with one buffer of cbBuffer bytes; ppBuffer may be null.
HRESULT MakeSample(DWORD cbBuffer, IMFSample** ppSample, IMFMediaBuffer** ppBuffer);
// A sample holding a copy of the picture's pixels (no time stamp).
HRESULT MakeFrameSample(const CDibImage& image, IMFSample** ppSample);
