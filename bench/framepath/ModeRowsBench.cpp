// Every mode of the frame path against the floor of the copies that its
// behaviour strictly needs, done by hand in the same loop with the same buffer
// roles (input, working buffer, last frame, output) and stored the way the
// transform stores them (FrameFloor.h), each frame and its floor's one after
// the other (RunPlacement: the modes of a frame that stays in the caches one
// at a time, of a larger one interleaved); each row prints the figures by turn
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
#include "mf/FrameCopy.h"
#include "transform/CMFTCallback.h"
#include "util/CachedCopy.h"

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

// The frames of one placement: the transform and floor of each mode of one
// kind (the host's own samples, or provided ones), and the peer.
class PlacementFrames
{
public:
    PlacementFrames(std::vector<double> (&peerTimes)[CFramePathPeer::kJobCount], PlacementRun* pRun)
        : m_peerTimes(peerTimes), m_pRun(pRun)
    {
    }

    bool Make(const FrameSize& size, BenchOwnerThread& owner, bool bProvided)
    {
        for (size_t m = 0; m < kFramePathModeCount; ++m)
        {
            if (g_FramePathModes[m].bProvided != bProvided) continue;
            m_transforms[m] = MakeBenchTransform(size, &m_cbFrame, g_FramePathModes[m].bFlip);
            if (!m_transforms[m]) return false;
            BindFramePathMode(m_transforms[m].Get(), g_FramePathModes[m], owner);
        }
        m_pInput = MakeBenchSample(m_cbFrame);
        m_pOutput = MakeBenchSample(m_cbFrame);
        // Each mode's floor has buffers of its own, as each transform has its
        // own working buffer and last frame; input and output are shared by
        // all, as the samples are.
        m_input = std::make_unique<BenchBlock>(m_cbFrame, 0x5A);
        m_output = std::make_unique<BenchBlock>(m_cbFrame, 0);
        for (size_t m = 0; m < kFramePathModeCount; ++m)
        {
            if (!m_transforms[m]) continue;
            m_floors[m] = std::make_unique<FrameFloor>(m_cbFrame, RowBytes(size), m_input->Data(), m_output->Data(),
                                                       &owner);
            if (!m_floors[m]->IsValid()) return false;
        }
        for (const ComPtr<IMFTransform>& pTransform : m_transforms)
            if (pTransform) m_pRun->bStreamsToHost = static_cast<CMFTCallback*>(pTransform.Get())->StreamsToHostForTesting();
        return true;
    }

    DWORD FrameBytes() const { return m_cbFrame; }

    // Frame i of mode m and its floor. Whichever runs second finds the
    // caches the other left behind: the two take turns at going first.
    void TimeMode(size_t m, int i)
    {
        if (!m_transforms[m]) return;
        const FramePathMode& mode = g_FramePathModes[m];
        double tFrame = 0, tFloor = 0;
        const bool bFloorFirst = FloorGoesFirst(i);
        if (bFloorFirst) tFloor = TimeFloor(mode.floor, *m_floors[m], i);
        const HRESULT hr =
            TimeOneFrame(m_transforms[m].Get(), m_pInput.Get(), HostSampleFor(mode, m_pOutput.Get()), &tFrame);
        if (!bFloorFirst) tFloor = TimeFloor(mode.floor, *m_floors[m], i);
        if (FAILED(hr) && hr != MF_E_TRANSFORM_NEED_MORE_INPUT) ++m_pRun->failures;
        // A frame the owning thread skipped would flatter the row.
        if (mode.bOwner && hr == MF_E_TRANSFORM_NEED_MORE_INPUT) ++m_pRun->skipped;
        if (i < 0) return;
        m_frameTimes[m].Add(bFloorFirst, i, tFrame);
        m_floorTimes[m].Add(!bFloorFirst, i, tFloor);
    }

    void TimePeer(CFramePathPeer* pPeer, int job, int i)
    {
        double tPeer = 0;
        if (!pPeer->TimeOneFrame(job, i, &tPeer)) ++m_pRun->failures;
        if (i >= 0) m_peerTimes[job].push_back(tPeer);
    }

    void Finish()
    {
        for (size_t m = 0; m < kFramePathModeCount; ++m)
            if (m_transforms[m]) m_pRun->modes[m] = { m_frameTimes[m].Figure(), m_floorTimes[m].Figure() };
    }

private:
    std::vector<double> (&m_peerTimes)[CFramePathPeer::kJobCount];
    PlacementRun* m_pRun;
    DWORD m_cbFrame = 0;
    ComPtr<IMFTransform> m_transforms[kFramePathModeCount];
    ComPtr<IMFSample> m_pInput, m_pOutput;
    std::unique_ptr<BenchBlock> m_input, m_output;
    std::unique_ptr<FrameFloor> m_floors[kFramePathModeCount];
    TurnSamples m_frameTimes[kFramePathModeCount], m_floorTimes[kFramePathModeCount];
};

// Every mode of one size, with the transforms, samples and floors allocated
// anew: where ~40 MB of buffers fall in a 32 MB cache moves a row by a few
// per cent either way, and stays so for the whole placement. A frame that
// stays in the caches (CFrameCopy::FitsInCaches) runs one mode at a time, as
// a stream has one transform: the other modes' buffers would push its own
// out of the caches, the floor's alike, and time it as a frame that does not
// fit. Larger frames fit in no case; their modes run interleaved frame by
// frame, so that none finds the input in the caches where a stream's next
// frame would not. The peer, if given, is timed the same way beside the modes.
// The modes of one kind at a time (bProvided): the buffers of both kinds of a
// 4K frame would not fit into a 32-bit process.
bool RunPlacement(const FrameSize& size, BenchOwnerThread& owner, bool bProvided, CFramePathPeer* pPeer,
                  std::vector<double> (&peerTimes)[CFramePathPeer::kJobCount], PlacementRun* pRun)
{
    PlacementFrames frames(peerTimes, pRun);
    if (!frames.Make(size, owner, bProvided)) return false;
    const int iterations = IterationsFor(frames.FrameBytes());
    const int jobs = pPeer ? CFramePathPeer::kJobCount : 0;
    if (CFrameCopy::FitsInCaches(frames.FrameBytes()))
    {
        for (size_t m = 0; m < kFramePathModeCount; ++m)
            for (int i = -4; i < iterations; ++i) frames.TimeMode(m, i);
        for (int j = 0; j < jobs; ++j)
            for (int i = -4; i < iterations; ++i) frames.TimePeer(pPeer, j, i);
    }
    else
    {
        for (int i = -4; i < iterations; ++i)
        {
            for (size_t m = 0; m < kFramePathModeCount; ++m) frames.TimeMode(m, i);
            for (int j = 0; j < jobs; ++j) frames.TimePeer(pPeer, j, i);
        }
    }
    frames.Finish();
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
        if (!RunPlacement(size, owner, false, bPeer && p == 0 ? pPeer : nullptr, peerTimes, &runs[p])
            || !RunPlacement(size, owner, true, nullptr, peerTimes, &runs[p]))
        {
            std::printf("%s: a placement could not be made\n", size.label);
            if (bPeer) pPeer->Stop();
            return;
        }
        failures += runs[p].failures;
        skipped += runs[p].skipped;
    }

    std::printf("%s (%lu bytes, host copy: %s, modes %s", size.label, static_cast<unsigned long>(cbFrame),
                runs[0].bStreamsToHost ? "non-temporal stores" : FastStringMoveAvailable() ? "string move" : "memcpy",
                CFrameCopy::FitsInCaches(cbFrame) ? "one at a time" : "interleaved");
    if (placements > 1) std::printf("; each row: the placement of the median ratio, of %d", placements);
    std::printf(")\n");
    std::printf("  %-20s %12s  %-16s %10s %9s %7s %7s %10s %9s\n", "mode", "transform us", "floor", "floor us",
                "extra us", "ratio", "target", "peer us", "tr/peer");
    for (size_t m = 0; m < kFramePathModeCount; ++m)
    {
        const FramePathMode& mode = g_FramePathModes[m];
        if (mode.bProvided && (m == 0 || !g_FramePathModes[m - 1].bProvided))
            std::printf("  the transform provides the samples (VDCALBK_ATTR_PROVIDESAMPLES 1), the host passes none:\n");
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
