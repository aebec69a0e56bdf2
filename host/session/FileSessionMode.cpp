/*
 * Plays one video file through the transform in a Media Session, prints the counts and returns the
 * process exit code. OpenPlayback chooses between two paths, and a set pFrames records the choice:
 * without it the session reads the file's own source, with it a frame source fed by the decoder.
 * Play then runs the session inside the job that RunFileSessionMode hands to RunSessionJob. Frames
 * go through the tap and the transform to the sink's grabber callback, which passes them to the
 * frames' handler. Afterwards the callback is disconnected, the results are gathered and the
 * objects are released in a fixed order.
 */
#include "FileSessionMode.h"

#include "ExitCodes.h"
#include "FrameMediaType.h"
#include "GrabbedFrames.h"
#include "HostReport.h"
#include "OutputFrames.h"
#include "RunSupport.h"
#include "SessionRun.h"
#include "StreamStats.h"
#include "creation/CallbackBinding.h"
#include "creation/TransformLoader.h"
#include "DecodedFrames.h"
#include "FrameMediaSource.h"
#include "InputTimeline.h"
#include "MediaFile.h"
#include "MediaSessionRunner.h"
#include "SampleGrabberCallback.h"
#include "TopologyChain.h"
#include "TransformTap.h"

#include "util/ComPtr.h"

#include <mfapi.h>

#include <cstdio>

namespace
{
// The file's video stream as the session plays it: straight from the file's
// source, the loader adding the converters; or, where the loader cannot,
// decoded and converted by the host as the session goes, into a frame source of its own.
struct FilePlayback
{
    ComPtr<IMFMediaSource> pFile;
    ComPtr<IMFPresentationDescriptor> pPresentation;
    ComPtr<IMFStreamDescriptor> pStream;
    ComPtr<IMFMediaType> pStreamType;  // the source's current type
    // What the sink asks for. On the decoded path it is also the frame source's own type, so the
    // two ends of the chain agree.
    ComPtr<IMFMediaType> pSinkType;
    // The frame count is an estimate from duration and rate, and stays 0 when the file gives no
    // duration or no usable rate.
    UINT32 width = 0, height = 0, frames = 0;
    double seconds = 0;  // MF_PD_DURATION: from 0 to the end, whatever time the first frame has
    // Declared before pFrames and therefore destroyed after it: the provider must outlive the
    // source that reads from it.
    CDecodedFrames decoded;
    ComPtr<CFrameMediaSource> pFrames;  // set when decoded beforehand
};

// Fills pPlay step by step and reports a failure itself, so the caller just returns. On success
// pSinkType is set on both paths, pFrames on the decoded one alone.
HRESULT OpenPlayback(const std::string& path, FilePlayback* pPlay)
{
    HRESULT hr = CMediaFile::Open(path, pPlay->pFile.put());
    if (FAILED(hr))
        return ReportFailure(hr, "the source resolver cannot open " + path + ": no video file, or none the platform reads");
    if (FAILED(hr = CMediaFile::SelectVideoStream(pPlay->pFile.Get(), pPlay->pPresentation.put(), pPlay->pStream.put())))
        return ReportFailure(hr, path + " has no video stream");
    ComPtr<IMFMediaTypeHandler> pHandler;
    hr = pPlay->pStream->GetMediaTypeHandler(pHandler.put());
    if (SUCCEEDED(hr)) hr = pHandler->GetCurrentMediaType(pPlay->pStreamType.put());
    if (SUCCEEDED(hr)) hr = MFGetAttributeSize(pPlay->pStreamType.Get(), MF_MT_FRAME_SIZE, &pPlay->width, &pPlay->height);
    if (FAILED(hr)) return ReportFailure(hr, "the video stream of " + path + " has no frame size");
    UINT64 duration = 0;
    UINT32 numerator = 0, denominator = 0;
    // Media Foundation gives durations in units of 100 ns, so 25,000,000 becomes 2.5 seconds. A
    // missing attribute is no failure: seconds stays 0 and the frame estimate below is skipped.
    if (SUCCEEDED(pPlay->pPresentation->GetUINT64(MF_PD_DURATION, &duration))) pPlay->seconds = duration / 1e7;
    // Adding half of 10,000,000 before the division rounds to the nearest frame. Ten seconds at
    // 30000/1001 give 100,000,000 * 30000 / 1001 = 2,997,002,997, and with the 5,000,000 added the
    // division yields 300 rather than 299. A zero denominator is kept out of the division.
    if (pPlay->seconds > 0
        && SUCCEEDED(MFGetAttributeRatio(pPlay->pStreamType.Get(), MF_MT_FRAME_RATE, &numerator, &denominator))
        && denominator)
        pPlay->frames = static_cast<UINT32>((duration * numerator / denominator + 5000000) / 10000000);

    if (CMediaFile::LoaderAddsConverters())
    {
        // The sink asks for RGB32 at the file's size, rows bottom-up.
        hr = MFCreateMediaType(pPlay->pSinkType.put());
        if (SUCCEEDED(hr)) hr = pPlay->pSinkType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        if (SUCCEEDED(hr)) hr = pPlay->pSinkType->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
        if (SUCCEEDED(hr)) hr = MFSetAttributeSize(pPlay->pSinkType.Get(), MF_MT_FRAME_SIZE, pPlay->width, pPlay->height);
        return FAILED(hr) ? ReportFailure(hr, "building the sink's type failed") : S_OK;
    }
    std::printf("mfhost: platform fault: Wine 8's topology loader crashes adding the converter a decoded file needs;\n"
                "        the host decodes and converts the frames itself, a few ahead of the session\n");
    // Open sets pSinkType to the type of the frames it hands out, so no converter is needed
    // between the frame source and a sink of the same type.
    if (FAILED(hr = pPlay->decoded.Open(pPlay->pFile.Get(), pPlay->pSinkType.put())))
        return ReportFailure(hr, "decoding " + path + " failed");
    CFrameMediaSource* pMade = nullptr;
    // The true count is unknown until the file is decoded, so the stream runs until MakeSample
    // answers MF_E_END_OF_STREAM, and the presentation carries no MF_PD_DURATION.
    if (FAILED(hr = CFrameMediaSource::Create(pPlay->pSinkType.Get(), &pPlay->decoded,
                                              CFrameMediaSource::kUntilProviderEnds, kFrameDuration, &pMade)))
        return ReportFailure(hr, "making the media source failed");
    // Create hands over a reference of its own; Attach takes it without adding another.
    pPlay->pFrames.Attach(pMade);
    return S_OK;
}

// Runs the session on whichever path OpenPlayback chose. It returns nothing: failures reach the
// caller through pReport.
void Play(FilePlayback* pPlay, CTransformTap* pTap, IMFActivate* pSink, CSampleGrabberCallback* pGrabber,
          const SessionWatch& watch, CSessionReport* pReport)
{
    if (CFrameMediaSource* pFrames = pPlay->pFrames.Get())
    {
        // The caller's watch is const, so the idle handler goes into a copy. Its plain pointers
        // stay valid because RunFileSessionMode keeps the owning references until the session is
        // over.
        SessionWatch nudging = watch;
        nudging.onIdle = [pFrames, pTap, pGrabber]() { KeepFramesGoing(pFrames, pTap, pGrabber); };
        CMediaSessionRunner::Run(pFrames, pTap, pSink, pReport, nudging);
        // Decoding stops before the file's source is shut down, because the reader's thread is
        // still reading ahead from that source.
        pPlay->decoded.Close();
        pPlay->pFile->Shutdown();
        return;
    }
    ComPtr<IMFTopology> pTopology;
    // The chain has one link, the tap, which stands in the topology where the transform would.
    IMFTransform* chain[] = { pTap };
    HRESULT hr = CMediaSessionRunner::BuildChain(pPlay->pFile.Get(), pPlay->pPresentation.Get(), pPlay->pStream.Get(),
                                                 chain, 1, pSink, pTopology.put());
    if (FAILED(hr))
    {
        // The caller prints this text after "the session failed at", so it has to read as a place
        // or step.
        pReport->failedAt = "building the topology";
        pReport->hrStatus = hr;
        return;
    }
    CMediaSessionRunner::RunTopology(pTopology.Get(), pPlay->pFile.Get(), pSink, pReport, watch);
}
}

// Needs at least one entry in options.inputs. Setup failures return early; once the session job
// has run, the statistics are printed even if the session failed, and the exit code is decided at
// the end.
int RunFileSessionMode(const CHostOptions& options)
{
    const std::string& path = options.inputs[0];
    FilePlayback play;
    if (FAILED(OpenPlayback(path, &play))) return 1;
    if (!options.outDir.empty() && FAILED(PrepareOutputFolder(options.outDir))) return 1;

    // Declared before pTransform, so that on an early return the transform is released before the
    // loader is destroyed. The end of the function keeps the same order by hand.
    CTransformLoader loader;
    ComPtr<IMFTransform> pTransform;
    HRESULT hr = options.Route() == CreateRoute::Dll ? loader.LoadFromDll(options.dllPath, pTransform.put())
                                                     : loader.CreateRegistered(options.Route(), MFVideoFormat_RGB32, pTransform.put());
    if (FAILED(hr)) return 1;
    ComPtr<CHostCallback> pCallback;
    const bool bOwner = options.thread == CallbackThread::Owner;
    if (FAILED(CreateHostCallback(options, CDibPalette(), pCallback.put()))) return 1;
    // A null pCallback after a successful CreateHostCallback means a run without a callback, hence
    // the checks here and further down.
    if (pCallback && FAILED(BindCallback(pTransform.Get(), static_cast<IQxVUserCallback2*>(pCallback.Get()), bOwner)))
        return 1;
    // The owner is the thread running this function, so its ID is taken here and not inside the
    // job.
    if (pCallback) pCallback->ExpectThread(bOwner ? GetCurrentThreadId() : 0);
    if (options.bProvideSamples && FAILED(LetTransformProvideSamples(pTransform.Get()))) return 1;

    // The count is known only once the file has played (it is decoded as the session goes).
    char length[32];
    // 12.5 seconds print as "12.50 s long"; a file without a duration prints "0.00 s long".
    std::snprintf(length, sizeof(length), "%.2f s long", play.seconds);
    std::printf("mfhost: %s, %ux%u %s, %s, callback: %s\n", path.c_str(), play.width, play.height,
                CTopologyChain::DescribeType(play.pStreamType.Get()).c_str(), length,
                DescribeCallback(options).c_str());
    std::printf("mfhost: Media Session; file opened by the source resolver; transform by %s\n", loader.Route().c_str());
    std::fflush(stdout);

    CStreamStats stats;
    if (!options.outDir.empty()) stats.written = options.outDir;
    COutputFrames output;
    output.Begin(options, play.frames, kFrameDuration, &stats);
    // The topology holds the transform through a tap that notes what goes in.
    CInputTimeline timeline;
    ComPtr<CTransformTap> pTap;
    // The comma operator reports the failure first and then makes kExitFailure the returned value.
    if (FAILED(hr = CTransformTap::Create(pTransform.Get(), &timeline, pTap.put())))
        return ReportFailure(hr, "making the transform's tap failed"), kExitFailure;
    CGrabbedFrames grabbed(pTransform.Get(), play.pSinkType.Get(), &timeline, output, CDibPalette(), nullptr);
    if (FAILED(grabbed.Start())) return kExitFailure;
    ComPtr<CSampleGrabberCallback> pGrabber;
    CSampleGrabberCallback* pCreated = nullptr;
    if (FAILED(hr = CSampleGrabberCallback::Create(&grabbed, &pCreated)))
        return ReportFailure(hr, "making the grabber callback failed"), kExitFailure;
    pGrabber.Attach(pCreated);
    ComPtr<IMFActivate> pSink;
    if (FAILED(MakeSink(play.pSinkType.Get(), pGrabber.Get(), pSink.put()))) return kExitFailure;

    SessionJob job;
    FilePlayback* pPlay = &play;
    CTransformTap* pRawTap = pTap.Get();
    IMFActivate* pRawSink = pSink.Get();
    CSampleGrabberCallback* pRawGrabber = pGrabber.Get();
    // The lambda captures plain pointers on purpose. The job lives until this function returns, so
    // captured ComPtrs would keep the tap and the sink referenced past the resets below, and the
    // callback's release could not be checked.
    job.run = [pPlay, pRawTap, pRawSink, pRawGrabber](CSessionReport* pReport) {
        SessionWatch watch;
        watch.framesAtSink = [pRawGrabber]() { return pRawGrabber->Delivered(); };
        Play(pPlay, pRawTap, pRawSink, pRawGrabber, watch, pReport);
    };
    if (FAILED(RunSessionJob(&job))) return kExitFailure;
    // The platform still holds the sink's callback; the frames' handler goes before it does.
    pGrabber->Disconnect();
    // Finishing comes after the disconnect, when the grabber no longer passes frames on to this
    // handler.
    const HRESULT hrWritten = grabbed.Finish();

    if (pCallback)
    {
        UnbindCallback(pTransform.Get());
        PumpPending();
    }
    const CTransformTap::Counts tap = pTap->GetCounts();
    // The file's own source sends what it has; a decoded one counts what it sent.
    CountSessionFrames(play.pFrames ? play.decoded.Handed() : 0, tap, pCallback.Get(), &stats);
    // The times are the file's own, not the generated frames' 30 per second grid.
    stats.timeMismatches = 0;
    // A decoder failure is asked for separately, since the session sees it just as an error event
    // from the stream.
    const HRESULT hrDecoded = play.pFrames ? play.decoded.Failure() : S_OK;
    const bool bRan = SUCCEEDED(job.report.hrStatus) && SUCCEEDED(pGrabber->FirstFailure()) && SUCCEEDED(hrWritten)
                      && SUCCEEDED(hrDecoded);
    // The contact sheet is finished for a complete run alone. Otherwise hrSheet is S_OK, and bRan
    // by itself makes the exit code a failure.
    const HRESULT hrSheet = bRan ? output.Finish(pCallback ? &pCallback->Answers() : nullptr, timeline.Count()) : S_OK;
    stats.Print(pCallback ? &pCallback->GetCounts() : nullptr, bOwner ? "owner" : "streaming");
    const std::string before = play.pFrames ? play.decoded.Describe() + " -> " : std::string();
    std::printf("chain:            %s%s\n", before.c_str(), job.report.chain.Describe(pTap.Get()).c_str());
    // The frame source still answers here after its shutdown, from the two values its Shutdown put
    // aside.
    PrintSession(job, grabbed, stats.framesOut, play.pFrames ? play.pFrames->UnaskedFrames() : 0,
                 play.pFrames ? play.pFrames->UnaskedWaitMs() : 0, kStallMs);
    if (!output.SheetPath().empty()) std::printf("contact sheet:    %s\n", output.SheetPath().c_str());
    std::fflush(stdout);

    // The decoder comes first because its failure also ends the session: the stream queues MEError
    // with the same code. Reporting the session as well would name the consequence next to the
    // cause.
    if (hrDecoded == E_OUTOFMEMORY)
        ReportFailure(hrDecoded, OutOfMemoryMessage(options));
    else if (FAILED(hrDecoded))
        ReportFailure(hrDecoded, "decoding " + path + " failed");
    else if (FAILED(job.report.hrStatus))
        ReportFailure(job.report.hrStatus, "the session failed at " + job.report.failedAt);
    if (FAILED(pGrabber->FirstFailure())) ReportFailure(pGrabber->FirstFailure(), "handling a frame at the sink failed");
    const bool bOutputFailed = ReportOutputFailures(tap, options);
    // The users of the transform go before the transform, and the transform before its loader. The
    // callback stays referenced here so that CheckCallbackReleased can then look at what the
    // others left.
    pSink.Reset();
    play.pFrames.Reset();
    play.pFile.Reset();
    pTap.Reset();
    pTransform.Reset();
    loader.Close();
    if (pCallback) CheckCallbackReleased(*pCallback.Get());
    // The counts decide the exit code only when the run, the output and the sheet all succeeded.
    if (!bRan || bOutputFailed || FAILED(hrSheet)) return kExitFailure;
    return SessionExitCode(stats);
}
