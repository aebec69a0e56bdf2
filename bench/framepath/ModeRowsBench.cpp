// Every mode of the frame path against the floor of the copies that its
// behaviour strictly needs, done by hand in the same loop with the same buffer
// roles (input, working buffer, last frame, output) and stored the way the
// transform stores them (FrameFloor.h). All modes and floors of one size run
// interleaved frame by frame; each row prints the figures by turn
// (TurnSamples.h), the time the transform adds to its floor (at 64x64, where
// the copies take next to nothing, the fixed cost of a frame) and the ratio
// transform / floor. Each size is timed in five placements of all its
// buffers, and a row is the placement of its median ratio, the others'
// ratios beside it.
#include "FramePathParts.h"

#include "BenchMedia.h"
#include "BenchOwnerThread.h"
#include "FramePathModes.h"
#include "FramePathPeer.h"
#include "TurnSamples.h"
#include "transform/CMFTCallback.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// One mode's figures in one placement.
struct ModeFigures
{
    double transform = 0, floor = 0;
    double Ratio() const { return floor > 0 ? transform / floor : 0.0; }
};

// What the frames of one placement came to.
struct PlacementRun
{
    ModeFigures modes[kFramePathModeCount];
    int failures = 0, skipped = 0;
    bool bStreamsToHost = false;
};

// Every mode of one size, with the transforms, samples and floors allocated
// anew: where ~40 MB of buffers fall in a 32 MB cache moves a row by a few
// per cent either way, and stays so for the whole placement. The peer, if
// given, is timed alongside.
bool RunPlacement(const FrameSize& size, BenchOwnerThread& owner, CFramePathPeer* pPeer,
                  std::vector<double> (&peerTimes)[CFramePathPeer::kJobCount], PlacementRun* pRun)
{
    DWORD cbFrame = 0;
    ComPtr<IMFTransform> transforms[kFramePathModeCount];
    for (size_t m = 0; m < kFramePathModeCount; ++m)
    {
        transforms[m] = MakeBenchTransform(size, &cbFrame, g_FramePathModes[m].bFlip);
        if (!transforms[m]) return false;
        BindFramePathMode(transforms[m].Get(), g_FramePathModes[m], owner);
    }
    ComPtr<IMFSample> pInput = MakeBenchSample(cbFrame), pOutput = MakeBenchSample(cbFrame);

    // Each mode's floor has buffers of its own, as each transform has its
    // own working buffer and last frame; input and output are shared by all,
    // as the samples are.
    BenchBlock input(cbFrame, 0x5A), output(cbFrame, 0);
    std::vector<std::unique_ptr<FrameFloor>> floors;
    for (size_t m = 0; m < kFramePathModeCount; ++m)
    {
        floors.push_back(std::make_unique<FrameFloor>(cbFrame, RowBytes(size), input.Data(), output.Data(), &owner));
        if (!floors.back()->IsValid()) return false;
    }

    TurnSamples frameTimes[kFramePathModeCount], floorTimes[kFramePathModeCount];
    const int iterations = IterationsFor(cbFrame);
    for (int i = -4; i < iterations; ++i)
    {
        for (size_t m = 0; m < kFramePathModeCount; ++m)
        {
            const FramePathMode& mode = g_FramePathModes[m];
            // Whichever runs first after the previous mode pays for the caches
            // that mode left behind: the two take turns at going first.
            double tFrame = 0, tFloor = 0;
            const bool bFloorFirst = FloorGoesFirst(i);
            if (bFloorFirst) tFloor = TimeFloor(mode.floor, *floors[m], i);
            const HRESULT hr = TimeOneFrame(transforms[m].Get(), pInput.Get(), pOutput.Get(), &tFrame);
            if (!bFloorFirst) tFloor = TimeFloor(mode.floor, *floors[m], i);
            if (FAILED(hr) && hr != MF_E_TRANSFORM_NEED_MORE_INPUT) ++pRun->failures;
            // A frame the owning thread skipped would flatter the row.
            if (mode.bOwner && hr == MF_E_TRANSFORM_NEED_MORE_INPUT) ++pRun->skipped;
            if (i < 0) continue;
            frameTimes[m].Add(bFloorFirst, i, tFrame);
            floorTimes[m].Add(!bFloorFirst, i, tFloor);
        }
        for (int j = 0; pPeer && j < CFramePathPeer::kJobCount; ++j)
        {
            double tPeer = 0;
            if (!pPeer->TimeOneFrame(j, i, &tPeer)) ++pRun->failures;
            if (i >= 0) peerTimes[j].push_back(tPeer);
        }
    }
    for (size_t m = 0; m < kFramePathModeCount; ++m)
        pRun->modes[m] = { frameTimes[m].Figure(), floorTimes[m].Figure() };
    pRun->bStreamsToHost = static_cast<CMFTCallback*>(transforms[0].Get())->StreamsToHostForTesting();
    return true;
}

// Every size is timed in several placements, and each row is the placement
// of its median ratio.
const int kPlacements = 5;
}

void RunModeRows(const FrameSize& size, BenchOwnerThread& owner, CFramePathPeer* pPeer)
{
    const DWORD cbFrame = RowBytes(size) * size.height;
    const int placements = kPlacements;
    const bool bPeer = pPeer && pPeer->Start(size);
    std::vector<double> peerTimes[CFramePathPeer::kJobCount];
    std::vector<PlacementRun> runs(placements);
    int failures = 0, skipped = 0;
    for (int p = 0; p < placements; ++p)
    {
        // The peer only alongside the first placement: it is not placed anew.
        if (!RunPlacement(size, owner, bPeer && p == 0 ? pPeer : nullptr, peerTimes, &runs[p])) return;
        failures += runs[p].failures;
        skipped += runs[p].skipped;
    }

    std::printf("%s (%lu bytes, host copy: %s", size.label, static_cast<unsigned long>(cbFrame),
                runs[0].bStreamsToHost ? "non-temporal stores" : "memcpy");
    if (placements > 1) std::printf("; each row: the placement of the median ratio, of %d", placements);
    std::printf(")\n");
    std::printf("  %-20s %12s  %-16s %10s %9s %7s %7s %10s %9s\n", "mode", "transform us", "floor", "floor us",
                "extra us", "ratio", "target", "peer us", "tr/peer");
    for (size_t m = 0; m < kFramePathModeCount; ++m)
    {
        const FramePathMode& mode = g_FramePathModes[m];
        std::vector<ModeFigures> figures;
        for (const PlacementRun& run : runs) figures.push_back(run.modes[m]);
        std::sort(figures.begin(), figures.end(),
                  [](const ModeFigures& a, const ModeFigures& b) { return a.Ratio() < b.Ratio(); });
        const ModeFigures& row = figures[figures.size() / 2];
        const int job = CFramePathPeer::JobFor(mode.answers, mode.bRead, mode.bFlip, mode.bOwner);
        std::printf("  %-20s %12.1f  %-16s %10.1f %9.1f %7.2f %7.2f", mode.name, row.transform, mode.floorName,
                    row.floor, row.transform - row.floor, row.Ratio(), mode.target);
        if (bPeer && job >= 0)
        {
            const double tPeer = Median(peerTimes[job]);
            std::printf(" %10.1f %9.2f", tPeer, row.transform / tPeer);
        }
        if (placements > 1)
        {
            std::printf("   (");
            for (size_t k = 0; k < figures.size(); ++k) std::printf("%s%.2f", k ? " " : "", figures[k].Ratio());
            std::printf(")");
        }
        std::printf("\n");
    }
    if (bPeer) pPeer->Stop();
    if (failures) std::printf("  (%d frames failed)\n", failures);
    if (skipped) std::printf("  (%d owning-thread frames were skipped)\n", skipped);
}
