// framepath: every mode of the frame path against the floor of the copies
// that its behaviour strictly needs (ModeRowsBench.cpp), after the pieces that
// explain those rows: the copy routine alone, the host copy's choice inside the
// transform, the host's buffer layouts, the fixed cost with cold caches, the
// platform's share of a frame nobody looks at, and the memory that provided
// samples keep.
#include "Benchmark.h"
#include "BenchMedia.h"
#include "BenchOwnerThread.h"
#include "FramePathParts.h"
#include "FramePathPeer.h"

#include <cstdio>

namespace
{
void Run()
{
    RunCopyRoutine();
    BenchOwnerThread owner;
    RunHostCopyChoice(owner);
    RunHostLayouts(owner);
    RunColdFixedCost(owner);
    RunPlatformShare();
    RunPoolMemory();
    CFramePathPeer peer;
    std::printf("peer: %s\n", peer.Describe());
    std::printf("ratio: transform / floor (target per row); tr/peer: transform / peer (target <= 0.90)\n"
                "transform and floor: the mean of the medians by turn (TurnSamples.h)\n\n");
    for (const FrameSize& size : g_BenchSizes)
    {
        RunModeRows(size, owner, peer.Available() ? &peer : nullptr);
        std::printf("\n");
        std::fflush(stdout);
    }
}

BenchmarkRegistrar s_registrar("framepath", &Run);
}
