// The host copy's choice inside the transform: each size with the host's copy
// forced to one way and to the other, without a callback and keeping every
// frame, and once more with a host that reads the output right after the
// frame (as an encoder or a renderer would), which cached stores would have
// served.
#include "FramePathParts.h"

#include "BenchCallback.h"
#include "BenchMedia.h"
#include "Benchmark.h"
#include "FramePathModes.h"
#include "transform/CMFTCallback.h"
#include "util/BufferLock.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct HostCopyCase
{
    size_t nMode;
    bool bHostReads;
};

const HostCopyCase kHostCopyCases[] = { { 0, false }, { 1, false }, { 0, true } };

void ReadSample(IMFSample* pSample)
{
    ComPtr<IMFMediaBuffer> pBuffer;
    if (FAILED(pSample->ConvertToContiguousBuffer(pBuffer.put()))) return;
    CBufferLock lock(pBuffer.Get());
    if (SUCCEEDED(lock.Lock())) BenchCallback::ReadFrame(lock.Data(), static_cast<LONG>(lock.MaxLength()));
}
}

void RunHostCopyChoice(BenchOwnerThread& owner)
{
    std::printf("host copy inside the transform, through the caches (the string move for a frame that fits in\n"
                "them, else memcpy) against non-temporal stores\n");
    std::printf("  %-18s %-24s %12s %14s %7s\n", "frame", "mode", "cached us", "streaming us", "ratio");
    for (const FrameSize& size : g_BenchSizes)
    {
        for (const HostCopyCase& c : kHostCopyCases)
        {
            const FramePathMode& mode = g_FramePathModes[c.nMode];
            DWORD cbFrame = 0;
            ComPtr<IMFTransform> ways[2];
            for (int way = 0; way < 2; ++way)
            {
                ways[way] = MakeBenchTransform(size, &cbFrame);
                if (!ways[way]) return;
                BindFramePathMode(ways[way].Get(), mode, owner);
                static_cast<CMFTCallback*>(ways[way].Get())->SetStreamingToHostForTesting(way == 1);
            }
            ComPtr<IMFSample> pInput = MakeBenchSample(cbFrame), pOutput = MakeBenchSample(cbFrame);
            std::vector<double> times[2];
            const int iterations = IterationsFor(cbFrame);
            for (int i = -4; i < iterations; ++i)
            {
                for (int way = 0; way < 2; ++way)
                {
                    double t = 0;
                    const double start = NowMicroseconds();
                    TimeOneFrame(ways[way].Get(), pInput.Get(), pOutput.Get(), &t);
                    if (c.bHostReads) ReadSample(pOutput.Get());
                    if (i >= 0) times[way].push_back(NowMicroseconds() - start);
                }
            }
            const double plain = Median(times[0]), streaming = Median(times[1]);
            const std::string name = std::string(mode.name) + (c.bHostReads ? ", host reads" : "");
            std::printf("  %-18s %-24s %12.1f %14.1f %7.2f\n", size.label, name.c_str(), plain, streaming,
                        streaming / plain);
        }
    }
    std::printf("\n");
}
