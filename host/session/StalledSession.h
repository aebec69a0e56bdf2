#pragma once
// Wine's Media Session stops asking the host's own source for frames once
// the transform has withheld some; the source then sends the next frame by
// itself. Only a session that stopped asking is given one: a frame sent
// unasked to a session that is only slow is one too many, and Wine 8's
// session loses a frame for it.

#include "FrameMediaSource.h"
#include "SampleGrabberCallback.h"
#include "TransformTap.h"

#include <windows.h>

// A session quiet for this long, with frames left and nothing on the way,
// is given the next one unasked.
const DWORD kStallMs = 250;

// The session's idle work with the host's own source: answers the requests
// the provider was behind on, and gives the next frame unasked only to a
// session that stopped asking with nothing left on the way: every frame sent
// came out of the transform (or was withheld), and the sink's callback has
// returned for all it handed on. The quiet counts from then. The frames sent
// unasked never outnumber those the transform withheld: each cost the
// session one request, and nothing else makes it stop asking.
void KeepFramesGoing(CFrameMediaSource* pSource, CTransformTap* pTap, CSampleGrabberCallback* pGrabber);
