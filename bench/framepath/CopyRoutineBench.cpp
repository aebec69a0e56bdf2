// The copy routine alone, per frame size, between the platform's memory
// buffers: one copy into a destination that is not read again (the host's
// output) by the CRT's memcpy, by the processor's string move
// (util/CachedCopy.h) and with non-temporal stores; and the two copies of a
// kept frame (input to working buffer, working buffer to output, the two
// private buffers taking turns) by memcpy and by the string move, the second
// copy with the stores where the transform uses them.
#include "FramePathParts.h"

#include "BenchBlock.h"
#include "BenchMedia.h"
#include "Benchmark.h"
#include "mf/FrameCopy.h"
#include "platform/ProcessorCache.h"
#include "util/CachedCopy.h"
#include "util/StreamingCopy.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
using Copy = void (*)(void*, const void*, size_t);

void Memcpy(void* pDestination, const void* pSource, size_t cb)
{
    std::memcpy(pDestination, pSource, cb);
}

void Streaming(void* pDestination, const void* pSource, size_t cb)
{
    StreamingCopy(pDestination, pSource, cb);
    StreamingFence();
}

double TimeCopy(Copy copy, BYTE* pDestination, const BYTE* pSource, DWORD cb)
{
    const double start = NowMicroseconds();
    copy(pDestination, pSource, cb);
    return NowMicroseconds() - start;
}

// The two private buffers of a kept frame, taking turns as the transform's do.
struct KeptFrame
{
    KeptFrame(DWORD cb) : work(cb, 0), last(cb, 0), pWork(work.Data()), pLast(last.Data()) {}
    double Time(Copy in, Copy out, BYTE* pOutput, const BYTE* pInput, DWORD cb)
    {
        const double start = NowMicroseconds();
        in(pWork, pInput, cb);
        out(pOutput, pWork, cb);
        std::swap(pWork, pLast);
        return NowMicroseconds() - start;
    }
    BenchBlock work, last;
    BYTE* pWork;
    BYTE* pLast;
};
}

void RunCopyRoutine()
{
    std::printf("copy routine, between memory buffers (last-level cache %lu bytes; the host copy uses\n"
                "non-temporal stores from %lu bytes; string move: rep movsb, %s)\n",
                static_cast<unsigned long>(LastLevelCacheBytes()),
                static_cast<unsigned long>(CFrameCopy::StreamingThreshold()),
                FastStringMoveAvailable() ? "fast on this processor" : "not fast here, so memcpy");
    std::printf("  %-18s %-43s   %s\n", "", "one copy, input to output: us, and / memcpy", "kept frame, two copies: us");
    std::printf("  %-18s %9s %9s %9s %7s %7s   %12s %12s %7s\n", "frame", "memcpy", "string", "stream", "string",
                "stream", "memcpy", "string", "ratio");
    for (const FrameSize& size : g_BenchSizes)
    {
        const DWORD cbFrame = RowBytes(size) * size.height;
        const bool bStream = CFrameCopy::StreamingThreshold() && cbFrame >= CFrameCopy::StreamingThreshold();
        BenchBlock input(cbFrame, 0x5A), output(cbFrame, 0);
        KeptFrame plainFrame(cbFrame), stringFrame(cbFrame);
        if (!input.Data() || !output.Data() || !plainFrame.pWork || !plainFrame.pLast || !stringFrame.pWork
            || !stringFrame.pLast)
            return;
        std::vector<double> plain, string, streaming, keptPlain, keptString;
        const int iterations = IterationsFor(cbFrame);
        for (int i = -4; i < iterations; ++i)
        {
            const double tPlain = TimeCopy(&Memcpy, output.Data(), input.Data(), cbFrame);
            const double tString = TimeCopy(&CachedCopy, output.Data(), input.Data(), cbFrame);
            const double tStreaming = TimeCopy(&Streaming, output.Data(), input.Data(), cbFrame);
            const double tKeptPlain =
                plainFrame.Time(&Memcpy, bStream ? &Streaming : &Memcpy, output.Data(), input.Data(), cbFrame);
            const double tKeptString =
                stringFrame.Time(&CachedCopy, bStream ? &Streaming : &CachedCopy, output.Data(), input.Data(), cbFrame);
            if (i < 0) continue;
            plain.push_back(tPlain);
            string.push_back(tString);
            streaming.push_back(tStreaming);
            keptPlain.push_back(tKeptPlain);
            keptString.push_back(tKeptString);
        }
        const double p = Median(plain), s = Median(string), n = Median(streaming);
        const double kp = Median(keptPlain), ks = Median(keptString);
        std::printf("  %-18s %9.1f %9.1f %9.1f %7.2f %7.2f   %12.1f %12.1f %7.2f\n", size.label, p, s, n, s / p, n / p,
                    kp, ks, ks / kp);
    }
    std::printf("\n");
}
