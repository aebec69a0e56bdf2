// mfhost: streams frames through the QxFVCallback transform as a Media
// Foundation host does (by its own calls, or inside the platform's Media
// Session), optionally with an application callback, and writes what comes
// out as PNG or BMP files and a contact sheet.
#include "FrameSource.h"
#include "HostCallback.h"
#include "HostOptions.h"
#include "HostReport.h"
#include "FrameMediaType.h"
#include "OutputFrames.h"
#include "RunSupport.h"
#include "session/SessionMode.h"
#include "StreamStats.h"
#include "direct/TransformHost.h"

#include "util/ComPtr.h"

#include <windows.h>
#include <mfapi.h>
#include <objbase.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace
{
// Frames too large for the process's address space (a 32-bit tool reaches its
// end long before the size limit): said plainly, as any other failure.
std::string OutOfMemoryMessage(const CHostOptions& options)
{
    // Pointer size gives the figure: 4 bytes make "32-bit", 8 bytes make "64-bit".
    const std::string bits = std::to_string(sizeof(void*) * 8) + "-bit";
    // The width, height and --size advice are quoted only when there are no input files; with
    // files the message refers to their size instead.
    if (!options.inputs.empty()) return "not enough memory for frames of the input files' size in this " + bits + " process";
    return "not enough memory for frames of " + std::to_string(options.width) + "x" + std::to_string(options.height)
           + " in this " + bits + " process; try a smaller --size";
}

// What Run hands to the streaming thread. The pointers are borrowed from Run's locals, so Run has
// to see the thread end before it returns. The thread writes hr, and Run reads it once the wait is
// over.
struct StreamJob
{
    CTransformHost* pHost;
    CFrameSource* pSource;
    const CHostOptions* pOptions;
    CStreamStats* pStats;
    COutputFrames* pOutput;
    CProgressLine* pProgress;
    HRESULT hr;
};

// Runs the whole stream on a thread of its own and leaves the outcome in the job's hr. Run looks
// at that field and not at the thread's exit code.
DWORD WINAPI StreamThread(void* pParameter)
{
    StreamJob* pJob = static_cast<StreamJob*>(pParameter);
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr))
    {
        pJob->hr = ReportFailure(hr, "CoInitializeEx on the streaming thread failed");
        return 1;
    }
    // An exception that left a thread function would end the process, so running out of memory
    // becomes an ordinary failure here and CoUninitialize still runs.
    try
    {
        // Outputs are compared with their inputs only when the options bind no callback, since a
        // callback may draw into the frames or change which of them come out.
        pJob->hr = pJob->pHost->Stream(*pJob->pSource, pJob->pOutput, !pJob->pOptions->BindsCallback(),
                                       pJob->pStats, pJob->pProgress);
    }
    catch (const std::bad_alloc&)
    {
        pJob->hr = ReportFailure(E_OUTOFMEMORY, OutOfMemoryMessage(*pJob->pOptions));
    }
    CoUninitialize();
    return 0;
}

// One run by the host's own calls. Returns 0 on success, 1 on a failure and 3 when the stream
// worked but uncalled-back frames came out changed.
int Run(const CHostOptions& options)
{
    CFrameSource source;
    std::string why;
    HRESULT hr = source.Open(options, &why);
    if (FAILED(hr))
    {
        ReportMessage(why);
        return 1;
    }
    if (!options.outDir.empty() && FAILED(PrepareOutputFolder(options.outDir))) return 1;

    CTransformHost host;
    // The source is opened first because creating a registered transform needs the stream's
    // subtype.
    const HRESULT hrCreate = options.Route() == CreateRoute::Dll
                                 ? host.Load(options.dllPath)
                                 : host.CreateRegistered(options.Route(), *source.Format().pSubtype);
    if (FAILED(hrCreate)) return 1;
    if (FAILED(host.Negotiate(source, options.bFlip, options.bProvideSamples))) return 1;

    ComPtr<CHostCallback> pCallback;
    // With Owner the calls are expected on this thread, otherwise on the streaming thread. The
    // same flag drives the binding, the expected thread id and the printed statistics.
    const bool bOwner = options.thread == CallbackThread::Owner;
    if (FAILED(CreateHostCallback(options, source, pCallback.put()))) return 1;
    if (pCallback && FAILED(host.BindCallback(static_cast<IQxVUserCallback2*>(pCallback.Get()), bOwner))) return 1;

    std::printf("mfhost: %ux%u %s, %s -> %s, %u %s frames, callback: %s\n", source.Width(), source.Height(),
                source.Format().pszName, source.IsTopDown() ? "top-down" : "bottom-up",
                host.IsOutputTopDown() ? "top-down" : "bottom-up", source.FrameCount(),
                source.IsGenerated() ? "generated" : "file", DescribeCallback(options).c_str());
    if (options.Route() != CreateRoute::Dll) std::printf("transform: %s\n", host.Route().c_str());
    std::fflush(stdout);

    CStreamStats stats;
    if (!options.outDir.empty()) stats.written = options.outDir;
    COutputFrames output;
    output.Begin(options, source.FrameCount(), kFrameDuration, &stats);
    COutputFrames::Layout layout;
    layout.width = source.Width();
    layout.height = source.Height();
    layout.bitCount = source.Format().bitCount;
    // Row order comes from the host and not from the source, because bFlip negotiates an output
    // opposite to the input.
    layout.bTopDown = host.IsOutputTopDown();
    layout.palette = source.Palette();
    output.SetLayout(layout);
    CProgressLine progress;
    progress.Start(source.FrameCount(), CProgressLine::StderrIsTerminal());
    // hr starts as E_FAIL, so a job whose result was never stored counts as failed.
    StreamJob job{ &host, &source, &options, &stats, &output, &progress, E_FAIL };
    DWORD workerId = 0;
    // Created suspended so that ExpectThread can be given the worker's id before the first frame,
    // and so the first callback, can happen.
    HANDLE hThread = CreateThread(nullptr, 0, StreamThread, &job, CREATE_SUSPENDED, &workerId);
    if (!hThread) return ReportFailure(HRESULT_FROM_WIN32(GetLastError()), "cannot start the streaming thread"), 1;
    if (pCallback) pCallback->ExpectThread(bOwner ? GetCurrentThreadId() : workerId);
    ResumeThread(hThread);
    // This thread bound the callback and owns its dispatcher, so it keeps handling messages while
    // the worker streams.
    PumpUntilSignalled(hThread);
    // Makes sure the worker has ended, however the pumping stopped, before the job and the other
    // locals are used or destroyed.
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    progress.Finish();

    if (pCallback)
    {
        // Unbound on the thread that bound it and before Close, then the messages still queued
        // here are handled.
        host.UnbindCallback();
        PumpPending();
    }
    // The sheet is finished only for a stream that succeeded. A skipped sheet counts as S_OK, so
    // job.hr alone then decides the result.
    const HRESULT hrSheet = SUCCEEDED(job.hr) ? output.Finish(pCallback ? &pCallback->Answers() : nullptr) : S_OK;
    stats.Print(pCallback ? &pCallback->GetCounts() : nullptr, bOwner ? "owner" : "streaming");
    if (!output.SheetPath().empty()) std::printf("contact sheet:    %s\n", output.SheetPath().c_str());
    // Closed here and not left to the destructor, so that the transform is released before the
    // check for remaining callback references.
    host.Close();

    if (pCallback) CheckCallbackReleased(*pCallback.Get());
    if (FAILED(job.hr) || FAILED(hrSheet)) return 1;
    if (stats.passthroughDiffer)
    {
        ReportMessage("with no callback bound, " + std::to_string(stats.passthroughDiffer)
                      + " output frames differ from their input");
        return 3;
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    CHostOptions options;
    std::string why;
    // A bad command line exits with 2, apart from the 1 for failures at run time.
    if (FAILED(options.Parse(args, &why)))
    {
        ReportMessage(why + "; mfhost --help lists the options");
        return 2;
    }
    if (options.bHelp)
    {
        std::fputs(CHostOptions::Usage(), stdout);
        return 0;
    }

    // Multithreaded: the streaming thread uses the transform directly.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) return ReportFailure(hr, "CoInitializeEx failed"), 1;
    // The lite start leaves out the sockets library. COM is already initialised, so a failure here
    // has to undo it.
    if (FAILED(hr = MFStartup(MF_VERSION, MFSTARTUP_LITE)))
    {
        ReportFailure(hr, "MFStartup failed");
        CoUninitialize();
        return 1;
    }
    // Stays 1 if memory runs out below, and the shutdown calls are still reached.
    int result = 1;
    try
    {
        result = options.bSession ? RunSessionMode(options) : Run(options);
    }
    catch (const std::bad_alloc&)
    {
        ReportFailure(E_OUTOFMEMORY, OutOfMemoryMessage(options));
    }
    // Reverse order of the start-up. Run's locals, the transform among them, are already gone
    // because they lived inside that call.
    MFShutdown();
    CoUninitialize();
    return result;
}
