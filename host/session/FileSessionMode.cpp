#include "FileSessionMode.h"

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
#include "MediaFile.h"
#include "MediaSessionRunner.h"
#include "SampleGrabberCallback.h"
#include "TopologyChain.h"

#include "util/ComPtr.h"

#include <mfapi.h>

#include <cstdio>

namespace
{
// The file's video stream as the session plays it: straight from the file's
// source, the loader adding the converters; or, where the loader cannot,
// decoded and converted beforehand into a frame source of the host's own.
struct FilePlayback
{
    ComPtr<IMFMediaSource> pFile;
    ComPtr<IMFPresentationDescriptor> pPresentation;
    ComPtr<IMFStreamDescriptor> pStream;
    ComPtr<IMFMediaType> pStreamType;  // the source's current type
    ComPtr<IMFMediaType> pSinkType;
    UINT32 width = 0, height = 0, frames = 0;
    double seconds = 0;  // MF_PD_DURATION: from 0 to the end, whatever time the first frame has
    CDecodedFrames decoded;
    ComPtr<CFrameMediaSource> pFrames;  // set when decoded beforehand
};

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
    if (SUCCEEDED(pPlay->pPresentation->GetUINT64(MF_PD_DURATION, &duration))) pPlay->seconds = duration / 1e7;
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
                "        the frames are decoded and converted before the session\n");
    if (FAILED(hr = pPlay->decoded.Open(pPlay->pFile.Get(), pPlay->pSinkType.put())))
        return ReportFailure(hr, "decoding " + path + " failed");
    pPlay->frames = pPlay->decoded.FrameCount();
    CFrameMediaSource* pMade = nullptr;
    if (FAILED(hr = CFrameMediaSource::Create(pPlay->pSinkType.Get(), &pPlay->decoded, pPlay->frames, kFrameDuration,
                                              &pMade)))
        return ReportFailure(hr, "making the media source failed");
    pPlay->pFrames.Attach(pMade);
    return S_OK;
}

void Play(FilePlayback* pPlay, IMFTransform* pTransform, IMFActivate* pSink, CSessionReport* pReport)
{
    if (CFrameMediaSource* pFrames = pPlay->pFrames.Get())
    {
        CMediaSessionRunner::Run(pFrames, pTransform, pSink, pReport,
                                 [pFrames]() { pFrames->NudgeIfStalled(kStallMs); });
        pPlay->pFile->Shutdown();
        return;
    }
    ComPtr<IMFTopology> pTopology;
    IMFTransform* chain[] = { pTransform };
    HRESULT hr = CMediaSessionRunner::BuildChain(pPlay->pFile.Get(), pPlay->pPresentation.Get(), pPlay->pStream.Get(),
                                                 chain, 1, pSink, pTopology.put());
    if (FAILED(hr))
    {
        pReport->failedAt = "building the topology";
        pReport->hrStatus = hr;
        return;
    }
    CMediaSessionRunner::RunTopology(pTopology.Get(), pPlay->pFile.Get(), pSink, pReport);
}
}

int RunFileSessionMode(const CHostOptions& options)
{
    const std::string& path = options.inputs[0];
    FilePlayback play;
    if (FAILED(OpenPlayback(path, &play))) return 1;
    if (!options.outDir.empty() && FAILED(PrepareOutputFolder(options.outDir))) return 1;

    CTransformLoader loader;
    ComPtr<IMFTransform> pTransform;
    HRESULT hr = options.Route() == CreateRoute::Dll ? loader.LoadFromDll(options.dllPath, pTransform.put())
                                                     : loader.CreateRegistered(options.Route(), MFVideoFormat_RGB32, pTransform.put());
    if (FAILED(hr)) return 1;
    ComPtr<CHostCallback> pCallback;
    const bool bOwner = options.thread == CallbackThread::Owner;
    if (FAILED(CreateHostCallback(options, CDibPalette(), pCallback.put()))) return 1;
    if (pCallback && FAILED(BindCallback(pTransform.Get(), static_cast<IQxVUserCallback2*>(pCallback.Get()), bOwner)))
        return 1;
    if (pCallback) pCallback->ExpectThread(bOwner ? GetCurrentThreadId() : 0);
    if (options.bProvideSamples && FAILED(LetTransformProvideSamples(pTransform.Get()))) return 1;

    // Decoded beforehand, the count is known; else only the length is.
    char length[32];
    if (play.pFrames) std::snprintf(length, sizeof(length), "%u frames", play.frames);
    else std::snprintf(length, sizeof(length), "%.2f s long", play.seconds);
    std::printf("mfhost: %s, %ux%u %s, %s, callback: %s\n", path.c_str(), play.width, play.height,
                CTopologyChain::DescribeType(play.pStreamType.Get()).c_str(), length,
                DescribeCallback(options).c_str());
    std::printf("mfhost: Media Session; file opened by the source resolver; transform by %s\n", loader.Route().c_str());
    std::fflush(stdout);

    CStreamStats stats;
    if (!options.outDir.empty()) stats.written = options.outDir;
    COutputFrames output;
    output.Begin(options, play.frames, kFrameDuration, &stats);
    CGrabbedFrames grabbed(pTransform.Get(), output, CDibPalette(), nullptr);
    grabbed.UseSinkType(play.pSinkType.Get());
    ComPtr<CSampleGrabberCallback> pGrabber;
    CSampleGrabberCallback* pCreated = nullptr;
    if (FAILED(hr = CSampleGrabberCallback::Create(&grabbed, &pCreated)))
        return ReportFailure(hr, "making the grabber callback failed"), 1;
    pGrabber.Attach(pCreated);
    ComPtr<IMFActivate> pSink;
    if (FAILED(MakeSink(play.pSinkType.Get(), false, pGrabber.Get(), pSink.put()))) return 1;

    SessionJob job;
    FilePlayback* pPlay = &play;
    IMFTransform* pRawTransform = pTransform.Get();
    IMFActivate* pRawSink = pSink.Get();
    job.run = [pPlay, pRawTransform, pRawSink](CSessionReport* pReport) { Play(pPlay, pRawTransform, pRawSink, pReport); };
    if (FAILED(RunSessionJob(&job))) return 1;

    if (pCallback)
    {
        UnbindCallback(pTransform.Get());
        PumpPending();
    }
    // What went in is what the callback saw, or with none, what came out.
    stats.framesIn = pCallback ? static_cast<UINT32>(pCallback->Answers().size()) : stats.framesOut;
    stats.withheld = stats.framesIn > stats.framesOut ? stats.framesIn - stats.framesOut : 0;
    // The times are the file's own, not the generated frames' 30 per second grid.
    stats.timeMismatches = 0;
    const bool bRan = SUCCEEDED(job.report.hrStatus) && SUCCEEDED(pGrabber->FirstFailure());
    const HRESULT hrSheet = bRan ? output.Finish(pCallback ? &pCallback->Answers() : nullptr) : S_OK;
    stats.Print(pCallback ? &pCallback->GetCounts() : nullptr, bOwner ? "owner" : "streaming");
    const std::string before = play.pFrames ? play.decoded.Describe() + " -> " : std::string();
    std::printf("chain:            %s%s\n", before.c_str(), job.report.chain.Describe(pTransform.Get()).c_str());
    PrintSession(job, grabbed, stats.framesOut, play.pFrames ? play.pFrames->UnaskedFrames() : 0,
                 play.pFrames ? play.pFrames->UnaskedWaitMs() : 0, kStallMs);
    if (!output.SheetPath().empty()) std::printf("contact sheet:    %s\n", output.SheetPath().c_str());
    std::fflush(stdout);

    if (FAILED(job.report.hrStatus)) ReportFailure(job.report.hrStatus, "the session failed at " + job.report.failedAt);
    if (FAILED(pGrabber->FirstFailure())) ReportFailure(pGrabber->FirstFailure(), "handling a frame at the sink failed");
    pSink.Reset();
    play.pFrames.Reset();
    play.pFile.Reset();
    pTransform.Reset();
    loader.Close();
    if (pCallback) CheckCallbackReleased(*pCallback.Get());
    return bRan && SUCCEEDED(hrSheet) ? 0 : 1;
}
