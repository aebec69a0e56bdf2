// pipeline: frame time through ProcessInput and ProcessOutput with no callback
// bound, against the floors of the frame path (FrameFloor.h): the one copy
// from input to output, and the two copies through a working buffer that a
// frame with a callback takes.
#include "Benchmark.h"
#include "BenchMedia.h"

#include <cstdio>

namespace
{
void Run()
{
    std::printf("%-18s %12s %10s %7s %12s %7s\n", "frame", "transform us", "copy us", "ratio", "2 copies us", "ratio");
    for (const FrameSize& size : g_BenchSizes)
    {
        DWORD cbFrame = 0;
        ComPtr<IMFTransform> pTransform = MakeBenchTransform(size, &cbFrame);
        FrameAgainstFloor one, two;
        if (!pTransform || !MeasureFrameAgainstFloor(pTransform.Get(), size, cbFrame, &OneCopy, &one)
            || !MeasureFrameAgainstFloor(pTransform.Get(), size, cbFrame, &TwoCopies, &two))
        {
            std::printf("  frame failed\n");
            return;
        }
        const double frame = (one.frame + two.frame) / 2;
        std::printf("%-18s %12.1f %10.1f %7.2f %12.1f %7.2f\n", size.label, frame, one.floor, one.frame / one.floor,
                    two.floor, two.frame / two.floor);
    }
}

BenchmarkRegistrar s_registrar("pipeline", &Run);
}
