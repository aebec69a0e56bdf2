#include "SessionMode.h"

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
#include "MediaSessionRunner.h"
#include "OutputSampleCount.h"
#include "SampleGrabberCallback.h"

#include "util/ComPtr.h"

#include <mfapi.h>

#include <cstdio>

int RunSessionMode(const CHostOptions& options)
{
    if (options.PlaysVideoFile()) return RunFileSessionMode(options);
    CFrameSource source;
    std::string why;
    HRESULT hr = source.Open(options, &why);
    if (FAILED(hr)) return ReportMessage(why), 1;
    if (!options.outDir.empty() && FAILED(PrepareOutputFolder(options.outDir))) return 1;
    ComPtr<IMFMediaType> pType;
    if (FAILED(hr = CreateFrameMediaType(source, pType.put()))) return ReportFailure(hr, "building the media type failed"), 1;

    CTransformLoader loader;
    ComPtr<IMFTransform> pTransform;
    hr = options.Route() == CreateRoute::Dll ? loader.LoadFromDll(options.dllPath, pTransform.put())
                                             : loader.CreateRegistered(options.Route(), *source.Format().pSubtype, pTransform.put());
    if (FAILED(hr)) return 1;

    ComPtr<CHostCallback> pCallback;
    const bool bOwner = options.thread == CallbackThread::Owner;
    if (FAILED(CreateHostCallback(options, source, pCallback.put()))) return 1;
    // Bound on this thread, which pumps messages while the session runs.
    if (pCallback && FAILED(BindCallback(pTransform.Get(), static_cast<IQxVUserCallback2*>(pCallback.Get()), bOwner)))
        return 1;
    if (pCallback) pCallback->ExpectThread(bOwner ? GetCurrentThreadId() : 0);
    // The session then talks to a counter in front of the transform, which
    // shows whether it lets the transform provide the output samples.
    ComPtr<COutputSampleCount> pCount;
    if (options.bProvideSamples)
    {
        if (FAILED(LetTransformProvideSamples(pTransform.Get()))) return 1;
        COutputSampleCount* pCountMade = nullptr;
        if (FAILED(hr = COutputSampleCount::Create(pTransform.Get(), &pCountMade)))
            return ReportFailure(hr, "making the output sample counter failed"), 1;
        pCount.Attach(pCountMade);
    }

    std::printf("mfhost: %ux%u %s, %s, %u %s frames, callback: %s\n", source.Width(), source.Height(),
                source.Format().pszName, source.IsTopDown() ? "top-down" : "bottom-up", source.FrameCount(),
                source.IsGenerated() ? "generated" : "file", DescribeCallback(options).c_str());
    std::printf("mfhost: Media Session; transform by %s\n", loader.Route().c_str());
    std::fflush(stdout);

    CStreamStats stats;
    if (!options.outDir.empty()) stats.written = options.outDir;
    COutputFrames output;
    output.Begin(options, source.FrameCount(), kFrameDuration, &stats);
    CProgressLine progress;
    progress.Start(source.FrameCount(), CProgressLine::StderrIsTerminal());

    CSessionFrames frames(source, progress);
    // The pixel check reads the inputs again, on the sink's thread.
    CFrameSource inputs;
    const bool bCheck = !pCallback && SUCCEEDED(inputs.Open(options, &why));
    CGrabbedFrames grabbed(pTransform.Get(), output, source.Palette(), bCheck ? &inputs : nullptr);
    ComPtr<CSampleGrabberCallback> pGrabber;
    CSampleGrabberCallback* pCreated = nullptr;
    if (FAILED(hr = CSampleGrabberCallback::Create(&grabbed, &pCreated))) return ReportFailure(hr, "making the grabber callback failed"), 1;
    pGrabber.Attach(pCreated);
    ComPtr<IMFActivate> pSink;
    if (FAILED(MakeSink(pType.Get(), options.bFlip, pGrabber.Get(), pSink.put()))) return 1;
    ComPtr<CFrameMediaSource> pSource;
    CFrameMediaSource* pMade = nullptr;
    if (FAILED(hr = CFrameMediaSource::Create(pType.Get(), &frames, source.FrameCount(), kFrameDuration, &pMade)))
        return ReportFailure(hr, "making the media source failed"), 1;
    pSource.Attach(pMade);

    SessionJob job;
    CFrameMediaSource* pRaw = pSource.Get();
    IMFTransform* pRawTransform = pCount ? static_cast<IMFTransform*>(pCount.Get()) : pTransform.Get();
    IMFActivate* pRawSink = pSink.Get();
    job.run = [pRaw, pRawTransform, pRawSink](CSessionReport* pReport) {
        CMediaSessionRunner::Run(pRaw, pRawTransform, pRawSink, pReport, [pRaw]() { pRaw->NudgeIfStalled(kStallMs); });
    };
    if (FAILED(RunSessionJob(&job))) return 1;
    progress.Finish();

    if (pCallback)
    {
        UnbindCallback(pTransform.Get());
        PumpPending();
    }
    stats.framesIn = frames.Provided();
    stats.withheld = stats.framesIn > stats.framesOut ? stats.framesIn - stats.framesOut : 0;
    const bool bRan = SUCCEEDED(job.report.hrStatus) && SUCCEEDED(pGrabber->FirstFailure());
    const HRESULT hrSheet = bRan ? output.Finish(pCallback ? &pCallback->Answers() : nullptr) : S_OK;
    stats.Print(pCallback ? &pCallback->GetCounts() : nullptr, bOwner ? "owner" : "streaming");
    PrintSession(job, grabbed, stats.framesOut, pSource->UnaskedFrames(), pSource->UnaskedWaitMs(), kStallMs);
    if (pCount)
        std::printf("output samples:   the session passed none on %ld of %ld ProcessOutput calls (the transform provided them)\n",
                    pCount->WithoutSample(), pCount->WithSample() + pCount->WithoutSample());
    if (!output.SheetPath().empty()) std::printf("contact sheet:    %s\n", output.SheetPath().c_str());
    std::fflush(stdout);

    if (!frames.Failure().empty()) ReportMessage(frames.Failure());
    if (FAILED(job.report.hrStatus)) ReportFailure(job.report.hrStatus, "the session failed at " + job.report.failedAt);
    if (FAILED(pGrabber->FirstFailure())) ReportFailure(pGrabber->FirstFailure(), "handling a frame at the sink failed");

    pSink.Reset();
    pSource.Reset();
    pCount.Reset();
    pTransform.Reset();
    loader.Close();
    if (pCallback) CheckCallbackReleased(*pCallback.Get());
    if (!bRan || FAILED(hrSheet)) return 1;
    if (stats.passthroughDiffer)
    {
        ReportMessage("with no callback bound, " + std::to_string(stats.passthroughDiffer)
                      + " output frames differ from their input");
        return 3;
    }
    return 0;
}
