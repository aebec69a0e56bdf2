// pipeline: frame time through ProcessInput and ProcessOutput with no callback
// bound, against the same two copies done alone with buffers of the same sizes.
#include "Benchmark.h"
#include "BenchMedia.h"

#include <cstdio>

namespace
{
void Run()
{
    std::printf("%-18s %14s %14s %8s\n", "frame", "transform us", "copies us", "ratio");
    for (const FrameSize& size : g_BenchSizes)
    {
        DWORD cbFrame = 0;
        ComPtr<IMFTransform> pTransform = MakeBenchTransform(size, &cbFrame);
        FrameAgainstCopies result;
        // Input to working buffer, working buffer to output.
        if (!pTransform || !MeasureFrameAgainstCopies(pTransform.Get(), cbFrame, 2, &result))
        {
            std::printf("  frame failed\n");
            return;
        }
        std::printf("%-18s %14.1f %14.1f %8.2f\n", size.label, result.frame, result.copies, result.frame / result.copies);
    }
}

BenchmarkRegistrar s_registrar("pipeline", &Run);
}
