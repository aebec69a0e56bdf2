// qxstress.exe: the transform under load, then under create-stream-release-
// unload cycles. Prints its figures and ends with 0 when everything held.
//
//   qxstress.exe [--short] [--frames N] [--cycles N]
#include "StressCallback.h"
#include "StreamStress.h"
#include "UnloadCycles.h"
#include "support/CrashReport.h"
#include "support/PrivateUserHive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mfapi.h>
#include <objbase.h>

namespace
{
// The hand-off waits at most 500 ms; the slack covers a rebinding and a
// loaded machine.
const double kStallBoundMs = 500;
const double kStallSlackMs = 500;

struct Options
{
    UINT32 cFrames = 10000;
    UINT32 cCycles = 200;
    // The short run is a test among others on a busy machine: its stall is
    // reported, not judged.
    bool bJudgeStall = true;
};

// Arguments are read left to right and a later one overrides an earlier one: "--short --frames 50"
// streams 50 frames, "--frames 50 --short" streams 300. An unknown word, or a number option with
// nothing after it, gives false, and main then prints the usage and ends with 2.
bool ParseOptions(int argc, char** argv, Options* pOptions)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--short") == 0)
        {
            pOptions->cFrames = 300;
            pOptions->cCycles = 20;
            pOptions->bJudgeStall = false;
        }
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            pOptions->cFrames = static_cast<UINT32>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
            pOptions->cCycles = static_cast<UINT32>(std::strtoul(argv[++i], nullptr, 10));
        else
            return false;
    }
    // strtoul gives 0 for text that is no number, so "--frames x" is refused here. Zero cycles are
    // accepted: RunUnloadCycles then does its warm-up cycle alone.
    return pOptions->cFrames > 0;
}

bool ReportStream(BOOL bCallInSameThread, HRESULT hr, const StreamFigures& f, bool bJudgeStall)
{
    std::printf("stream, CallInSameThread %d: ", bCallInSameThread ? 1 : 0);
    if (FAILED(hr))
    {
        std::printf("could not start: 0x%08lX\n", static_cast<unsigned long>(hr));
        return false;
    }
    std::printf("frames in %u, out %u, dropped %u, skipped %u, repeated %u, corrupted %u, failed calls %u\n",
                f.framesIn, f.out, f.dropped, f.skipped, f.repeated, f.corrupted, f.errors);
    std::printf("  longest stall %.1f ms (bound %.0f ms + %.0f ms slack%s)\n", f.longestStallMs, kStallBoundMs,
                kStallSlackMs, bJudgeStall ? "" : ", not judged in the short run");
    std::printf("  meanwhile: %ld rebinds, %ld calling-thread writes, %ld saves, %ld loads, ", f.rebinds, f.toggles,
                f.saves, f.loads);
    if (f.positionReads < 0) std::printf("position reads n/a (no automation interface)\n");
    else std::printf("%ld position reads\n", f.positionReads);
    // Each input frame must be accounted for once: 300 in passes with 290 out, 8 dropped and 2
    // skipped, but not with 289 out. Repeated frames stay outside this sum. A judged stall may
    // reach 1000 ms, the bound plus the slack.
    return f.corrupted == 0 && f.errors == 0 && f.framesIn == f.out + f.dropped + f.skipped
           && (!bJudgeStall || f.longestStallMs <= kStallBoundMs + kStallSlackMs);
}

bool RunStreams(const Options& run)
{
    ComponentDll dll;
    if (!dll.Handle())
    {
        std::printf("QxFVCallback.dll could not be loaded\n");
        return false;
    }
    bool bHeld = true;
    // Both settings run on the same loaded DLL, so the unload check below covers what either run
    // left behind.
    for (BOOL bCallInSameThread : { FALSE, TRUE })
    {
        StreamOptions options;
        options.cFrames = run.cFrames;
        options.bCallInSameThread = bCallInSameThread;
        StreamFigures figures;
        const HRESULT hr = RunStreamStress(dll, options, &figures);
        // The report stands left of the && so that a failed first run does not keep the second
        // from being printed.
        bHeld = ReportStream(bCallInSameThread, hr, figures, run.bJudgeStall) && bHeld;
    }
    double waited = 0;
    const bool bUnloaded = UnloadAtFirstOk(dll, &waited);
    std::printf("after streaming: DllCanUnloadNow %s\n", bUnloaded ? "S_OK" : "S_FALSE");
    return bHeld && bUnloaded;
}

bool RunCycles(UINT32 cCycles)
{
    CycleFigures f;
    RunUnloadCycles(cCycles, &f);
    std::printf("unload cycles: %u (late hand-offs %u, queued hand-offs %u), failed cycles %u\n", f.cycles,
                f.lateHandOffs, f.queuedHandOffs, f.errors);
    std::printf("  DllCanUnloadNow S_FALSE while a call was out: %u of %u; never S_OK: %u; longest wait for S_OK %.1f ms\n",
                f.heldWhileOutstanding, f.lateHandOffs + f.queuedHandOffs, f.neverUnloadable, f.longestUnloadWaitMs);
    std::printf("  process handles: %ld at the start, %ld at the end (delta %ld)\n", f.handlesStart, f.handlesEnd,
                f.handlesEnd - f.handlesStart);
    // Each late or queued ending must have seen S_FALSE. With 200 cycles, the late ones are 10, 30
    // up to 190 and the queued ones 19, 39 up to 199, so 20 are expected. The start count must not
    // be negative, or two counts left at -1 would pass as equal.
    return f.errors == 0 && f.neverUnloadable == 0 && f.heldWhileOutstanding == f.lateHandOffs + f.queuedHandOffs
           && f.handlesStart >= 0 && f.handlesEnd == f.handlesStart;
}
}

int main(int argc, char** argv)
{
    CrashReport::Install();
    Options options;
    if (!ParseOptions(argc, argv, &options))
    {
        std::fprintf(stderr, "usage: qxstress.exe [--short] [--frames N] [--cycles N]\n");
        return 2;
    }
    // The settings thread saves and loads all the time: in a key of this
    // process, never over the user's saved settings or another program's.
    PrivateUserHive userHive;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET);

    bool bHeld = RunStreams(options);
    // The cycles run even after a failed stream, so one run shows both results.
    bHeld = RunCycles(options.cCycles) && bHeld;
    // Read after both parts are over, when no callback object should be left; a single leaked
    // reference keeps the count above 0.
    const LONG cLive = StressCallback::Live();
    std::printf("live callback objects at the end: %ld\n", cLive);
    bHeld = bHeld && cLive == 0;
    std::printf("result: %s\n", bHeld ? "held" : "FAILED");
    // Flushed before the platform is shut down, so the result is out even if the teardown ends the
    // process.
    std::fflush(stdout);

    MFShutdown();
    CoUninitialize();
    return bHeld ? 0 : 1;
}
