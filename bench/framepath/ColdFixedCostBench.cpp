// The fixed cost of a frame as a frame of a camera's size meets it: its
// copies, and whatever else runs between two frames, push the transform's
// objects, the platform's code and data and the address translations out of
// the caches. Frames of 64x64 (copies of next to nothing), with half the
// last-level cache's worth of memory touched before every step, frame and
// floor alike.
#include "FramePathParts.h"

#include "BenchMedia.h"
#include "FramePathModes.h"
#include "TurnSamples.h"
#include "platform/ProcessorCache.h"

#include <cstdio>
#include <vector>

void RunColdFixedCost(BenchOwnerThread& owner)
{
    const FrameSize& size = g_BenchSizes[0];
    const SIZE_T cbCache = LastLevelCacheBytes();
    std::vector<BYTE> sweep(cbCache ? cbCache / 2 : 16 * 1024 * 1024, 1);
    auto touchAll = [&sweep] {
        for (size_t k = 0; k < sweep.size(); k += 64) ++sweep[k];
    };
    std::printf("fixed cost with cold caches: %s, %lu bytes touched before each step\n", size.label,
                static_cast<unsigned long>(sweep.size()));
    std::printf("  %-20s %12s %10s %9s\n", "mode", "transform us", "floor us", "extra us");
    const int iterations = 200;
    for (const FramePathMode& mode : g_FramePathModes)
    {
        if (mode.bOwner || mode.bProvided) continue;
        DWORD cbFrame = 0;
        ComPtr<IMFTransform> pTransform = MakeBenchTransform(size, &cbFrame, mode.bFlip);
        if (!pTransform) return;
        BindFramePathMode(pTransform.Get(), mode, owner);
        ComPtr<IMFSample> pInput = MakeBenchSample(cbFrame), pOutput = MakeBenchSample(cbFrame);
        BenchBlock input(cbFrame, 0x5A), output(cbFrame, 0);
        FrameFloor floor(cbFrame, RowBytes(size), input.Data(), output.Data());
        if (!floor.IsValid()) return;
        TurnSamples frames, floors;
        for (int i = -4; i < iterations; ++i)
        {
            double tFrame = 0, tFloor = 0;
            const bool bFloorFirst = FloorGoesFirst(i);
            touchAll();
            if (bFloorFirst) tFloor = TimeFloor(mode.floor, floor, i);
            else TimeOneFrame(pTransform.Get(), pInput.Get(), pOutput.Get(), &tFrame);
            touchAll();
            if (bFloorFirst) TimeOneFrame(pTransform.Get(), pInput.Get(), pOutput.Get(), &tFrame);
            else tFloor = TimeFloor(mode.floor, floor, i);
            if (i < 0) continue;
            frames.Add(bFloorFirst, i, tFrame);
            floors.Add(!bFloorFirst, i, tFloor);
        }
        const double tTransform = frames.Figure(), tFloor = floors.Figure();
        std::printf("  %-20s %12.1f %10.1f %9.1f\n", mode.name, tTransform, tFloor, tTransform - tFloor);
    }
    std::printf("\n");
}
