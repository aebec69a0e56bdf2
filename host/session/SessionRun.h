#pragma once
// What the session mode does around a Media Session run, whatever the frames
// come from: the run on a thread of its own while the calling thread pumps
// the messages of the callback's owning thread, and the session's summary.

#include "GrabbedFrames.h"
#include "SessionReport.h"

#include <windows.h>
#include <mfidl.h>

#include <functional>

// A session quiet for this long, with frames left, is given the next one
// unasked by the host's own source.
const DWORD kStallMs = 250;

// The sample grabber sink for frames of pType; bFlip asks it for the other row order.
HRESULT MakeSink(IMFMediaType* pType, bool bFlip, IMFSampleGrabberSinkCallback* pCallback, IMFActivate** ppSink);

struct SessionJob
{
    // Runs the session to its end on the session thread (COM initialized).
    std::function<void(CSessionReport*)> run;
    CSessionReport report;
    double seconds = 0;
};

// Blocks until the job has run; this thread pumps messages meanwhile.
HRESULT RunSessionJob(SessionJob* pJob);

// unasked: frames the host's own source sent unasked after stallMs of quiet.
void PrintSession(const SessionJob& job, const CGrabbedFrames& grabbed, UINT32 framesOut, UINT32 unasked,
                  DWORD stallMs);
