// pipeline: frame time through ProcessInput and ProcessOutput with no callback
// bound, against the same two copies done alone with buffers of the same sizes.
#include "Benchmark.h"
#include "BenchMedia.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
void Run()
{
    std::printf("%-18s %14s %14s %8s\n", "frame", "transform us", "copies us", "ratio");
    for (const FrameSize& size : g_BenchSizes)
    {
        DWORD cbFrame = 0;
        ComPtr<IMFTransform> pTransform = MakeBenchTransform(size, &cbFrame);
        if (!pTransform) return;
        ComPtr<IMFSample> pInput = MakeBenchSample(cbFrame), pOutput = MakeBenchSample(cbFrame);
        std::vector<BYTE> input(cbFrame, 0x5A), work(cbFrame, 0), output(cbFrame, 0);

        // Interleaved: each iteration times one frame, then the two block
        // copies of a frame (input to working buffer, working buffer to output).
        std::vector<double> frames, copies;
        const int iterations = IterationsFor(cbFrame);
        for (int i = -5; i < iterations; ++i)
        {
            double frameTime = 0;
            if (FAILED(TimeOneFrame(pTransform.Get(), pInput.Get(), pOutput.Get(), &frameTime)))
            {
                std::printf("  frame failed\n");
                return;
            }
            const double start = NowMicroseconds();
            std::memcpy(work.data(), input.data(), cbFrame);
            std::memcpy(output.data(), work.data(), cbFrame);
            const double copyTime = NowMicroseconds() - start;
            if (i < 0) continue;
            frames.push_back(frameTime);
            copies.push_back(copyTime);
        }
        const double frame = Median(frames), copy = Median(copies);
        std::printf("%-18s %14.1f %14.1f %8.2f\n", size.label, frame, copy, frame / copy);
    }
}

BenchmarkRegistrar s_registrar("pipeline", &Run);
}
