// The copy routine alone: the CRT's memcpy against non-temporal stores, into
// a destination that is not read again (the host's output), per frame size.
#include "FramePathParts.h"

#include "BenchMedia.h"
#include "Benchmark.h"
#include "mf/FrameCopy.h"
#include "platform/ProcessorCache.h"
#include "util/StreamingCopy.h"

#include <cstdio>
#include <cstring>
#include <vector>

void RunCopyRoutine()
{
    std::printf("copy routine, input to output (last-level cache %lu bytes; the host copy uses non-temporal\n"
                "stores from %lu bytes)\n",
                static_cast<unsigned long>(LastLevelCacheBytes()),
                static_cast<unsigned long>(CFrameCopy::StreamingThreshold()));
    std::printf("  %-18s %12s %14s %7s\n", "frame", "memcpy us", "streaming us", "ratio");
    for (const FrameSize& size : g_BenchSizes)
    {
        const DWORD cbFrame = RowBytes(size) * size.height;
        std::vector<BYTE> input(cbFrame, 0x5A), output(cbFrame, 0);
        std::vector<double> plain, streaming;
        const int iterations = IterationsFor(cbFrame);
        for (int i = -4; i < iterations; ++i)
        {
            double start = NowMicroseconds();
            std::memcpy(output.data(), input.data(), cbFrame);
            const double tPlain = NowMicroseconds() - start;
            start = NowMicroseconds();
            StreamingCopy(output.data(), input.data(), cbFrame);
            StreamingFence();
            const double tStreaming = NowMicroseconds() - start;
            if (i < 0) continue;
            plain.push_back(tPlain);
            streaming.push_back(tStreaming);
        }
        const double p = Median(plain), s = Median(streaming);
        std::printf("  %-18s %12.1f %14.1f %7.2f\n", size.label, p, s, s / p);
    }
    std::printf("\n");
}
