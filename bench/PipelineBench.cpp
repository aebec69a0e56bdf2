// pipeline: frame time through ProcessInput and ProcessOutput with no callback
// bound, against the same copy done alone with buffers of the same sizes (the
// frame goes from input to output in one copy), and against the two copies
// through a working buffer that a frame with a callback takes.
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
        FrameAgainstCopies one, two;
        if (!pTransform || !MeasureFrameAgainstCopies(pTransform.Get(), cbFrame, 1, &one)
            || !MeasureFrameAgainstCopies(pTransform.Get(), cbFrame, 2, &two))
        {
            std::printf("  frame failed\n");
            return;
        }
        const double frame = (one.frame + two.frame) / 2;
        std::printf("%-18s %12.1f %10.1f %7.2f %12.1f %7.2f\n", size.label, frame, one.copies, one.frame / one.copies,
                    two.copies, two.frame / two.copies);
    }
}

BenchmarkRegistrar s_registrar("pipeline", &Run);
}
