/*
 * Runs a Media Session job on a thread of its own and turns the counters it leaves behind into a
 * summary and an exit code. MakeSinkType gives the type that MakeSink needs, and RunSessionJob has
 * SessionThread fill in the job's report and time before it returns. CountSessionFrames then
 * splits the frames by where they ended, and must come before SessionExitCode, which adds up the
 * losses it stored. PrintSession only reads, so the job must have finished by then.
 */
#include "SessionRun.h"

#include "ExitCodes.h"
#include "HostReport.h"
#include "RunSupport.h"

#include "util/ComPtr.h"

#include <mfapi.h>
#include <objbase.h>

#include <cstdio>

namespace
{
// Borrows the job from RunSessionJob, which waits for this thread to end, so the pointer stays
// valid throughout.
DWORD WINAPI SessionThread(void* pParameter)
{
    SessionJob* pJob = static_cast<SessionJob*>(pParameter);
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr))
    {
        // RunSessionJob does not read the thread's exit code: the report is the only way this
        // failure gets out. The job's run is never called and seconds stays 0.
        pJob->report.hrStatus = hr;
        pJob->report.failedAt = "CoInitializeEx on the session thread";
        return 1;
    }
    // Unsigned subtraction keeps the time right when the tick count wraps: from 0xFFFFFFF0 to 0x10
    // is 32 ms.
    const DWORD start = GetTickCount();
    pJob->run(&pJob->report);
    pJob->seconds = static_cast<double>(GetTickCount() - start) / 1000.0;
    CoUninitialize();
    return 0;
}
}

// Works on a copy, so the source's own type keeps its row order. *ppType is written only on
// success, with a reference the caller must release.
HRESULT MakeSinkType(IMFMediaType* pSourceType, bool bFlip, IMFMediaType** ppType)
{
    ComPtr<IMFMediaType> pType;
    HRESULT hr = MFCreateMediaType(pType.put());
    if (SUCCEEDED(hr)) hr = pSourceType->CopyAllItems(pType.Get());
    UINT32 stride = 0;
    // The attribute holds a signed stride in a UINT32, hence the casts: 1280 becomes -1280, stored
    // as 0xFFFFFB00. A type without a stride is passed on as copied, with no error.
    if (SUCCEEDED(hr) && bFlip && SUCCEEDED(pType->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)))
        hr = pType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(-static_cast<INT32>(stride)));
    if (FAILED(hr)) return ReportFailure(hr, "building the sink's type failed");
    *ppType = pType.Detach();
    return S_OK;
}

// Gives an activation object, from which the sink itself is created later; it belongs to the
// caller on success.
HRESULT MakeSink(IMFMediaType* pType, IMFSampleGrabberSinkCallback* pCallback, IMFActivate** ppSink)
{
    ComPtr<IMFActivate> pSink;
    HRESULT hr = MFCreateSampleGrabberSinkActivate(pType, pCallback, pSink.put());
    // Frames go as fast as they come, not at the presentation clock's pace.
    if (SUCCEEDED(hr)) hr = pSink->SetUINT32(MF_SAMPLEGRABBERSINK_IGNORE_CLOCK, TRUE);
    if (FAILED(hr)) return ReportFailure(hr, "making the sample grabber sink failed");
    *ppSink = pSink.Detach();
    return S_OK;
}

// S_OK means only that the thread ran to its end. How the session went is in pJob->report.
HRESULT RunSessionJob(SessionJob* pJob)
{
    HANDLE hThread = CreateThread(nullptr, 0, SessionThread, pJob, 0, nullptr);
    if (!hThread) return ReportFailure(HRESULT_FROM_WIN32(GetLastError()), "cannot start the session thread");
    PumpUntilSignalled(hThread);
    // Whatever ended the pumping, the job is not handed back while the thread may still write to
    // it.
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    return S_OK;
}

// Example: made 10, accepted 9, handed on 6, withheld 2 with 1 dropped, framesOut 5. That gives 1
// skipped and 1 lost at each of the three stages.
void CountSessionFrames(UINT32 made, const CTransformTap::Counts& transform, const CHostCallback* pCallback,
                        CStreamStats* pStats)
{
    pStats->framesIn = transform.accepted;
    // Of the frames the transform withheld, those the callback did not drop it skipped.
    const UINT32 dropped = pCallback ? static_cast<UINT32>(pCallback->GetCounts().dropped) : 0;
    pStats->withheld = transform.withheld;
    // Here and below, the comparison comes first because an unsigned difference below zero would
    // wrap to a huge count.
    pStats->skippedByTransform = transform.withheld > dropped ? transform.withheld - dropped : 0;
    pStats->lostBeforeTransform = made > transform.accepted ? made - transform.accepted : 0;
    // Failed outputs are left out of this sum, so their frames show up as lost in the transform.
    const UINT32 ended = transform.handedOn + transform.withheld;
    pStats->lostInTransform = transform.accepted > ended ? transform.accepted - ended : 0;
    pStats->lostAfterTransform = transform.handedOn > pStats->framesOut ? transform.handedOn - pStats->framesOut : 0;
}

bool ReportOutputFailures(const CTransformTap::Counts& transform, const CHostOptions& options)
{
    if (!transform.outputFailures) return false;
    const HRESULT hr = transform.hrFirstOutputFailure;
    const std::string times = transform.outputFailures > 1 ? std::to_string(transform.outputFailures) + " times" : "once";
    // Only the first failure's code is reported, and it alone decides whether the memory message
    // is added.
    ReportFailure(hr, "the transform's ProcessOutput failed " + times
                          + (hr == E_OUTOFMEMORY ? ": " + OutOfMemoryMessage(options) : std::string()));
    return true;
}

int SessionExitCode(const CStreamStats& stats)
{
    // Withheld and skipped frames are not losses and do not affect the exit code.
    const UINT32 lost = stats.lostBeforeTransform + stats.lostInTransform + stats.lostAfterTransform;
    if (lost)
    {
        ReportMessage(std::to_string(lost) + " frames never reached the sink (see \"lost:\" above)");
        return kExitFramesLost;
    }
    // Reached only when nothing was lost: lost frames take precedence over differing ones.
    if (stats.passthroughDiffer)
    {
        ReportMessage("with no callback bound, " + std::to_string(stats.passthroughDiffer)
                      + " output frames differ from their input");
        return kExitFramesDiffer;
    }
    return kExitSuccess;
}

void PrintSession(const SessionJob& job, const CGrabbedFrames& grabbed, UINT32 framesOut, UINT32 unasked,
                  DWORD unaskedWaitMs, DWORD stallMs)
{
    const CSessionReport& report = job.report;
    std::printf("session:          %u events: %s\n", report.TotalEvents(), report.DescribeEvents().c_str());
    if (report.bClosedWithoutEnded)
        std::printf("session end:      no MESessionEnded after MEEndOfPresentation; closed by the host%s\n",
                    report.bShutWithoutClosed ? ", no MESessionClosed either; shut down by the host" : "");
    // Example: 60 frames in 2.5 s with 500 ms of waits leave 2.0 s of work, so 30.0 frames per
    // second.
    const double waitedSeconds = unaskedWaitMs / 1000.0;
    if (unasked)
        std::printf("frames unasked:   %u sent by the source without a request: the session had stopped\n"
                    "                  asking, so the source waited %lu ms or more each time (%.2f s in all)\n",
                    unasked, static_cast<unsigned long>(stallMs), waitedSeconds);
    std::printf("format changes:   %u (MESessionStreamSinkFormatChanged), %u output type changes seen at the sink\n",
                report.Count(MESessionStreamSinkFormatChanged), grabbed.LayoutChanges());
    if (!grabbed.OutputType().empty())
        std::printf("output type:      %s (set by the %s)\n", grabbed.OutputType().c_str(),
                    report.bResolvedByHost ? "host" : "topology loader");
    // The source's waits are not the pipeline's work: left out of the rate.
    const double workSeconds = job.seconds - waitedSeconds;
    // A rate of a few frames or milliseconds tells of the clock's steps, not of the pipeline.
    const bool bRateMeans = framesOut >= 10 && workSeconds >= 0.1;
    // The limits behind bRateMeans also keep the divisions below away from zero: the work time is
    // at least 0.1 s, and the whole time is no shorter.
    if (!bRateMeans)
        std::printf("session time:     %.2f s\n", job.seconds);
    else if (unasked)
        std::printf("session time:     %.2f s, of it %.2f s the source's waits; %.1f frames per second at the sink\n"
                    "                  without them\n",
                    job.seconds, waitedSeconds, framesOut / workSeconds);
    else
        std::printf("session time:     %.2f s, %.1f frames per second at the sink\n", job.seconds,
                    framesOut / job.seconds);
}
