#pragma once
// The media type of the host's frames: what it offers the transform in the
// direct mode, and what its media source announces in the session mode.

#include "FrameSource.h"

#include <mfobjects.h>

// 30 frames per second, in 100 ns units.
constexpr LONGLONG kFrameDuration = 333333;

// Frame size and rate (30/s), square pixels, progressive, stride (negative
// for bottom-up rows), sample size, and the colour table of 8-bit frames.
HRESULT SetFrameAttributes(IMFMediaType* pType, const CFrameSource& source);
// A whole type: video, the source's subtype, and the attributes above.
HRESULT CreateFrameMediaType(const CFrameSource& source, IMFMediaType** ppType);
