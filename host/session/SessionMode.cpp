/*
 * Runs the host's frames through a transform inside a Media Session and turns the outcome into an
 * exit code. CSessionFrames feeds the media source, a tap around the transform notes what passes,
 * and the grabber callback hands the results to CGrabbedFrames, which passes them on to the
 * output. Everything is built on the calling thread before the session job starts. Afterwards the
 * order matters: the sink's callback is disconnected, the writer finished, the counts read and
 * reported, and the COM objects released before the loader closes.
 */
#include "SessionMode.h"

#include "ExitCodes.h"
#include "FileSessionMode.h"
#include "FrameMediaType.h"
#include "FrameSource.h"
#include "GrabbedFrames.h"
#include "HostReport.h"
#include "OutputFrames.h"
#include "ProgressLine.h"
#include "RunSupport.h"
#include "SessionFrames.h"
#include "SessionRun.h"
#include "StreamStats.h"
#include "creation/TransformLoader.h"
#include "creation/CallbackBinding.h"
#include "FrameMediaSource.h"
#include "InputTimeline.h"
#include "MediaFile.h"
#include "MediaSessionRunner.h"
#include "SampleGrabberCallback.h"
#include "TransformTap.h"

#include "util/ComPtr.h"

#include <mfapi.h>

#include <cstdio>

namespace
{
// Where the loader cannot add the converter that turns the rows over (Wine
// 8's crashes; no platform converter takes 8-bit RGB), the transform does it
// itself: its types are set before the session, in a topology the host
// resolves, so that no loader is asked.
bool TransformFlipsItself(const CHostOptions& options, const CFrameSource& source)
{
    // Without a flip the sink takes the rows as they come, and nothing needs turning over.
    if (!options.bFlip) return false;
    if (!CMediaFile::LoaderAddsConverters())
    {
        std::printf("mfhost: platform fault: Wine 8's topology loader crashes resolving a topology whose sink wants the\n"
                    "        other row order; the transform turns the rows over itself, in a topology the host resolves\n");
        return true;
    }
    // Other depths are left to the topology loader, which puts its own converter in.
    if (source.Format().bitCount != 8) return false;
    std::printf("mfhost: the platform's converters take no 8-bit RGB; the transform turns the rows over itself,\n"
                "        in a topology the host resolves\n");
    return true;
}

HRESULT SetFlippingTypes(IMFTransform* pTransform, IMFMediaType* pInput, IMFMediaType* pFlipped)
{
    // The input type goes first, since a transform commonly derives the output types it accepts
    // from it. Flags of 0 set the type for real instead of only testing it.
    HRESULT hr = pTransform->SetInputType(0, pInput, 0);
    if (FAILED(hr)) return ReportFailure(hr, "the transform refused the input type");
    if (FAILED(hr = pTransform->SetOutputType(0, pFlipped, 0)))
        return ReportFailure(hr, "the transform refused the output type in the other row order");
    return S_OK;
}
}

int RunSessionMode(const CHostOptions& options)
{
    // Video files have a session mode of their own; what follows deals with single frames read or
    // generated by CFrameSource.
    if (options.PlaysVideoFile()) return RunFileSessionMode(options);
    CFrameSource source;
    std::string why;
    HRESULT hr = source.Open(options, &why);
    // The comma operator prints the message and then yields the exit code, a form used for
    // failures throughout this function.
    if (FAILED(hr)) return ReportMessage(why), kExitFailure;
    if (!options.outDir.empty() && FAILED(PrepareOutputFolder(options.outDir))) return kExitFailure;
    ComPtr<IMFMediaType> pType, pSinkType;
    if (FAILED(hr = CreateFrameMediaType(source, pType.put())))
        return ReportFailure(hr, "building the media type failed"), kExitFailure;
    if (FAILED(MakeSinkType(pType.Get(), options.bFlip, pSinkType.put()))) return kExitFailure;

    CTransformLoader loader;
    ComPtr<IMFTransform> pTransform;
    hr = options.Route() == CreateRoute::Dll ? loader.LoadFromDll(options.dllPath, pTransform.put())
                                             : loader.CreateRegistered(options.Route(), *source.Format().pSubtype, pTransform.put());
    if (FAILED(hr)) return kExitFailure;
    const bool bResolved = TransformFlipsItself(options, source);
    // A topology without the loader needs matching types beforehand. They are set on the transform
    // itself, before the tap is put around it.
    if (bResolved && FAILED(SetFlippingTypes(pTransform.Get(), pType.Get(), pSinkType.Get()))) return kExitFailure;

    ComPtr<CHostCallback> pCallback;
    const bool bOwner = options.thread == CallbackThread::Owner;
    if (FAILED(CreateHostCallback(options, source, pCallback.put()))) return kExitFailure;
    // Bound on this thread, which pumps messages while the session runs.
    if (pCallback && FAILED(BindCallback(pTransform.Get(), static_cast<IQxVUserCallback2*>(pCallback.Get()), bOwner)))
        return kExitFailure;
    // With the owner option the callback is expected on this very thread, the one that binds it.
    if (pCallback) pCallback->ExpectThread(bOwner ? GetCurrentThreadId() : 0);
    if (options.bProvideSamples && FAILED(LetTransformProvideSamples(pTransform.Get()))) return 1;

    std::printf("mfhost: %ux%u %s, %s, %u %s frames, callback: %s\n", source.Width(), source.Height(),
                source.Format().pszName, source.IsTopDown() ? "top-down" : "bottom-up", source.FrameCount(),
                source.IsGenerated() ? "generated" : "file", DescribeCallback(options).c_str());
    std::printf("mfhost: Media Session; transform by %s\n", loader.Route().c_str());
    // Flushed so that these lines are out before the session starts, even if the run never comes
    // back.
    std::fflush(stdout);

    // Declared before the output, which is given its address, and so destroyed after it.
    CStreamStats stats;
    if (!options.outDir.empty()) stats.written = options.outDir;
    COutputFrames output;
    output.Begin(options, source.FrameCount(), kFrameDuration, &stats);
    CProgressLine progress;
    progress.Start(source.FrameCount(), CProgressLine::StderrIsTerminal());

    CSessionFrames frames(source, progress);
    // The topology holds the transform through a tap that notes what goes in,
    // and whether the session lets the transform provide the output samples.
    CInputTimeline timeline;
    ComPtr<CTransformTap> pTap;
    if (FAILED(hr = CTransformTap::Create(pTransform.Get(), &timeline, pTap.put())))
        return ReportFailure(hr, "making the transform's tap failed"), kExitFailure;
    // The pixel check reads the inputs again, on the writer's thread.
    CFrameSource inputs;
    // A second source is opened because the session's thread reads from the first at the same
    // time. The check is left out when a callback is in play, and if the inputs cannot be opened
    // again the run goes on without it.
    const bool bCheck = !pCallback && SUCCEEDED(inputs.Open(options, &why));
    CGrabbedFrames grabbed(pTransform.Get(), pSinkType.Get(), &timeline, output, source.Palette(),
                           bCheck ? &inputs : nullptr);
    if (FAILED(grabbed.Start())) return kExitFailure;
    ComPtr<CSampleGrabberCallback> pGrabber;
    CSampleGrabberCallback* pCreated = nullptr;
    if (FAILED(hr = CSampleGrabberCallback::Create(&grabbed, &pCreated)))
        return ReportFailure(hr, "making the grabber callback failed"), kExitFailure;
    // Create gave one reference, and Attach takes it over without adding another.
    pGrabber.Attach(pCreated);
    ComPtr<IMFActivate> pSink;
    if (FAILED(MakeSink(pSinkType.Get(), pGrabber.Get(), pSink.put()))) return kExitFailure;
    ComPtr<CFrameMediaSource> pSource;
    CFrameMediaSource* pMade = nullptr;
    if (FAILED(hr = CFrameMediaSource::Create(pType.Get(), &frames, source.FrameCount(), kFrameDuration, &pMade)))
        return ReportFailure(hr, "making the media source failed"), kExitFailure;
    pSource.Attach(pMade);

    SessionJob job;
    CFrameMediaSource* pRaw = pSource.Get();
    // The session gets the tap in place of the transform; given the transform itself, it would
    // leave the tap's counts and the timeline empty.
    IMFTransform* pRawTransform = pTap.Get();
    IMFActivate* pRawSink = pSink.Get();
    CSampleGrabberCallback* pRawGrabber = pGrabber.Get();
    CTransformTap* pRawTap = pTap.Get();
    // The job captures plain pointers. The ComPtr variables above hold the references until the
    // resets at the end, after the job's report has been read.
    job.run = [pRaw, pRawTransform, pRawSink, pRawGrabber, pRawTap, bResolved](CSessionReport* pReport) {
        SessionWatch watch;
        watch.bResolved = bResolved;
        // Frames the handler is done with count as progress, so a long file that sends no events
        // is not taken for a stuck session.
        watch.framesAtSink = [pRawGrabber]() { return pRawGrabber->Delivered(); };
        watch.onIdle = [pRaw, pRawTap, pRawGrabber]() { KeepFramesGoing(pRaw, pRawTap, pRawGrabber); };
        CMediaSessionRunner::Run(pRaw, pRawTransform, pRawSink, pReport, watch);
    };
    if (FAILED(RunSessionJob(&job))) return kExitFailure;
    // The platform still holds the sink's callback; the frames' handler goes before it does.
    pGrabber->Disconnect();
    // Called after Disconnect, so that no further frame can arrive while the writer finishes.
    const HRESULT hrWritten = grabbed.Finish();
    progress.Finish();

    if (pCallback)
    {
        // The callback is unbound first, then the messages still waiting on this thread are worked
        // off, before its counts are read below.
        UnbindCallback(pTransform.Get());
        PumpPending();
    }
    const CTransformTap::Counts tap = pTap->GetCounts();
    CountSessionFrames(frames.Provided(), tap, pCallback.Get(), &stats);
    stats.notMade = frames.NotMade();
    // A session that ended well is not enough: the sink's handler, the writer and the making of
    // input frames must have succeeded too.
    const bool bRan = SUCCEEDED(job.report.hrStatus) && SUCCEEDED(pGrabber->FirstFailure()) && SUCCEEDED(hrWritten)
                      && frames.Failure().empty();
    // The sheet is made only after a good run. Otherwise hrSheet stays S_OK, and bRan alone brings
    // about the failing exit code.
    const HRESULT hrSheet = bRan ? output.Finish(pCallback ? &pCallback->Answers() : nullptr) : S_OK;
    stats.Print(pCallback ? &pCallback->GetCounts() : nullptr, bOwner ? "owner" : "streaming");
    PrintSession(job, grabbed, stats.framesOut, pSource->UnaskedFrames(), pSource->UnaskedWaitMs(), kStallMs);
    // With 0 calls that passed a sample and 120 that passed none, this prints "none on 120 of
    // 120".
    if (options.bProvideSamples)
        std::printf("output samples:   the session passed none on %u of %u ProcessOutput calls (the transform provided them)\n",
                    tap.withoutSample, tap.withSample + tap.withoutSample);
    if (!output.SheetPath().empty()) std::printf("contact sheet:    %s\n", output.SheetPath().c_str());
    std::fflush(stdout);

    // Memory is tested by its code, because a bad_alloc can leave the failure text empty. Only the
    // first matching cause is reported: a frame that could not be made may fail the session as
    // well, and the session's error would then be just a consequence.
    if (frames.FailureCode() == E_OUTOFMEMORY)
        ReportFailure(E_OUTOFMEMORY, OutOfMemoryMessage(options));
    else if (!frames.Failure().empty())
        ReportFailure(frames.FailureCode(), frames.Failure());
    else if (FAILED(job.report.hrStatus))
        ReportFailure(job.report.hrStatus, "the session failed at " + job.report.failedAt);
    if (FAILED(pGrabber->FirstFailure())) ReportFailure(pGrabber->FirstFailure(), "handling a frame at the sink failed");
    const bool bOutputFailed = ReportOutputFailures(tap, options);

    // The tap and the transform go before the loader closes, as a transform loaded from a DLL
    // needs its code there until its last Release.
    pSink.Reset();
    pSource.Reset();
    pTap.Reset();
    pTransform.Reset();
    loader.Close();
    // Checked only now, since the transform could hold a reference to the callback for as long as
    // it lived.
    if (pCallback) CheckCallbackReleased(*pCallback.Get());
    if (!bRan || bOutputFailed || FAILED(hrSheet)) return kExitFailure;
    // Reached only when the run, the output and the sheet all succeeded; the statistics then
    // decide the code.
    return SessionExitCode(stats);
}
