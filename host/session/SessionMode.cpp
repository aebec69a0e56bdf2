#include "SessionMode.h"

#include "FrameMediaType.h"
#include "FrameSource.h"
#include "GrabbedFrames.h"
#include "HostReport.h"
#include "OutputFrames.h"
#include "ProgressLine.h"
#include "RunSupport.h"
#include "SessionFrames.h"
#include "StreamStats.h"
#include "creation/TransformLoader.h"
#include "creation/CallbackBinding.h"
#include "FrameMediaSource.h"
#include "MediaSessionRunner.h"
#include "SampleGrabberCallback.h"

#include "util/ComPtr.h"

#include <mfapi.h>

#include <cstdio>

namespace
{
// A session quiet for this long, with frames left, is given the next one unasked.
const DWORD kStallMs = 250;

struct SessionJob
{
    CFrameMediaSource* pSource;
    IMFTransform* pTransform;
    IMFActivate* pSink;
    CSessionReport report;
    double seconds = 0;
};

DWORD WINAPI SessionThread(void* pParameter)
{
    SessionJob* pJob = static_cast<SessionJob*>(pParameter);
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr))
    {
        pJob->report.hrStatus = hr;
        pJob->report.failedAt = "CoInitializeEx on the session thread";
        return 1;
    }
    const DWORD start = GetTickCount();
    CFrameMediaSource* pSource = pJob->pSource;
    CMediaSessionRunner::Run(pSource, pJob->pTransform, pJob->pSink, &pJob->report,
                             [pSource]() { pSource->NudgeIfStalled(kStallMs); });
    pJob->seconds = static_cast<double>(GetTickCount() - start) / 1000.0;
    CoUninitialize();
    return 0;
}

HRESULT MakeSink(IMFMediaType* pSourceType, bool bFlip, IMFSampleGrabberSinkCallback* pCallback, IMFActivate** ppSink)
{
    // The sink takes the source's format; --flip asks it for the other row order.
    ComPtr<IMFMediaType> pType;
    HRESULT hr = MFCreateMediaType(&pType);
    if (SUCCEEDED(hr)) hr = pSourceType->CopyAllItems(pType.Get());
    UINT32 stride = 0;
    if (SUCCEEDED(hr) && bFlip && SUCCEEDED(pType->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)))
        hr = pType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(-static_cast<INT32>(stride)));
    ComPtr<IMFActivate> pSink;
    if (SUCCEEDED(hr)) hr = MFCreateSampleGrabberSinkActivate(pType.Get(), pCallback, &pSink);
    // Frames go as fast as they come, not at the presentation clock's pace.
    if (SUCCEEDED(hr)) hr = pSink->SetUINT32(MF_SAMPLEGRABBERSINK_IGNORE_CLOCK, TRUE);
    if (FAILED(hr)) return ReportFailure(hr, "making the sample grabber sink failed");
    *ppSink = pSink.Detach();
    return S_OK;
}

void PrintSession(const SessionJob& job, const CGrabbedFrames& grabbed, UINT32 framesOut)
{
    const CSessionReport& report = job.report;
    std::printf("session:          %u events: %s\n", report.TotalEvents(), report.DescribeEvents().c_str());
    if (report.bClosedWithoutEnded)
        std::printf("session end:      no MESessionEnded after MEEndOfPresentation; closed by the host%s\n",
                    report.bShutWithoutClosed ? ", no MESessionClosed either; shut down by the host" : "");
    if (const UINT32 unasked = job.pSource->UnaskedFrames())
        std::printf("unasked frames:   %u (the session stopped asking for frames after withheld ones; the source\n"
                    "                  sent the next frame after %lu ms of quiet)\n",
                    unasked, static_cast<unsigned long>(kStallMs));
    std::printf("format changes:   %u (MESessionStreamSinkFormatChanged), %u output type changes seen at the sink\n",
                report.Count(MESessionStreamSinkFormatChanged), grabbed.LayoutChanges());
    if (!grabbed.OutputType().empty())
        std::printf("output type:      %s (set by the topology loader)\n", grabbed.OutputType().c_str());
    if (job.seconds > 0)
        std::printf("session time:     %.2f s, %.1f frames per second at the sink\n", job.seconds,
                    framesOut / job.seconds);
}
}

int RunSessionMode(const CHostOptions& options)
{
    CFrameSource source;
    std::string why;
    HRESULT hr = source.Open(options, &why);
    if (FAILED(hr)) return ReportMessage(why), 1;
    if (!options.outDir.empty() && FAILED(PrepareOutputFolder(options.outDir))) return 1;
    ComPtr<IMFMediaType> pType;
    if (FAILED(hr = CreateFrameMediaType(source, &pType))) return ReportFailure(hr, "building the media type failed"), 1;

    CTransformLoader loader;
    ComPtr<IMFTransform> pTransform;
    hr = options.Route() == CreateRoute::Dll ? loader.LoadFromDll(options.dllPath, &pTransform)
                                             : loader.CreateRegistered(options.Route(), *source.Format().pSubtype, &pTransform);
    if (FAILED(hr)) return 1;

    ComPtr<CHostCallback> pCallback;
    const bool bOwner = options.thread == CallbackThread::Owner;
    if (FAILED(CreateHostCallback(options, source, &pCallback))) return 1;
    // Bound on this thread, which pumps messages while the session runs.
    if (pCallback && FAILED(BindCallback(pTransform.Get(), static_cast<IQxVUserCallback2*>(pCallback.Get()), bOwner)))
        return 1;
    if (pCallback) pCallback->ExpectThread(bOwner ? GetCurrentThreadId() : 0);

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
    if (FAILED(MakeSink(pType.Get(), options.bFlip, pGrabber.Get(), &pSink))) return 1;
    ComPtr<CFrameMediaSource> pSource;
    CFrameMediaSource* pMade = nullptr;
    if (FAILED(hr = CFrameMediaSource::Create(pType.Get(), &frames, source.FrameCount(), kFrameDuration, &pMade)))
        return ReportFailure(hr, "making the media source failed"), 1;
    pSource.Attach(pMade);

    SessionJob job{ pSource.Get(), pTransform.Get(), pSink.Get(), CSessionReport(), 0 };
    HANDLE hThread = CreateThread(nullptr, 0, SessionThread, &job, 0, nullptr);
    if (!hThread) return ReportFailure(HRESULT_FROM_WIN32(GetLastError()), "cannot start the session thread"), 1;
    PumpUntilSignalled(hThread);
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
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
    PrintSession(job, grabbed, stats.framesOut);
    if (!output.SheetPath().empty()) std::printf("contact sheet:    %s\n", output.SheetPath().c_str());
    std::fflush(stdout);

    if (!frames.Failure().empty()) ReportMessage(frames.Failure());
    if (FAILED(job.report.hrStatus)) ReportFailure(job.report.hrStatus, "the session failed at " + job.report.failedAt);
    if (FAILED(pGrabber->FirstFailure())) ReportFailure(pGrabber->FirstFailure(), "handling a frame at the sink failed");

    pSink.Reset();
    pSource.Reset();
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
