#pragma once
// What the session mode does around a Media Session run, whatever the frames
// come from: the run on a thread of its own while the calling thread pumps
// the messages of the callback's owning thread, and the session's summary.

#include "GrabbedFrames.h"
#include "SessionReport.h"
#include "HostCallback.h"
#include "HostOptions.h"
#include "StreamStats.h"
#include "TransformTap.h"
#include "FrameMediaSource.h"
#include "SampleGrabberCallback.h"
#include "StalledSession.h"

#include <windows.h>
#include <mfidl.h>

#include <functional>

// What the sink asks for: pSourceType, in the other row order with bFlip.
HRESULT MakeSinkType(IMFMediaType* pSourceType, bool bFlip, IMFMediaType** ppType);
// The sample grabber sink for frames of pType.
HRESULT MakeSink(IMFMediaType* pType, IMFSampleGrabberSinkCallback* pCallback, IMFActivate** ppSink);

struct SessionJob
{
    // Runs the session to its end on the session thread (COM initialized).
    std::function<void(CSessionReport*)> run;
    CSessionReport report;
    double seconds = 0;
};

// Blocks until the job has run; this thread pumps messages meanwhile.
HRESULT RunSessionJob(SessionJob* pJob);

// What went where, for the summary: made (0 when the source is the file's
// own and sends what it has), what the transform did with each (the tap's
// counts), the callback's answers; stats->framesOut must be set.
void CountSessionFrames(UINT32 made, const CTransformTap::Counts& transform, const CHostCallback* pCallback,
                        CStreamStats* pStats);
// The exit code for a session that ran: frames lost on the way, or with no
// callback bound frames that differ from their input; each said on stderr.
int SessionExitCode(const CStreamStats& stats);
// The transform's failed ProcessOutput calls, said on stderr (they lose
// frames); true when there were any.
bool ReportOutputFailures(const CTransformTap::Counts& transform, const CHostOptions& options);

// unasked: frames the host's own source sent unasked after stallMs of quiet,
// unaskedWaitMs the quiet before them in all (left out of the rate).
void PrintSession(const SessionJob& job, const CGrabbedFrames& grabbed, UINT32 framesOut, UINT32 unasked,
                  DWORD unaskedWaitMs, DWORD stallMs);
