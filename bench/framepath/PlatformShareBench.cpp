// What of a frame nobody looks at is the platform's: the transform without a
// callback against the same platform calls made by hand, between the same
// samples, back to back and with the caches swept before every step (as the
// other modes and the host's own work sweep them in a real run).
#include "FramePathParts.h"

#include "BenchMedia.h"
#include "HandMadeFrame.h"
#include "TurnSamples.h"
#include "platform/ProcessorCache.h"

#include <cstdio>
#include <vector>

void RunPlatformShare()
{
    const SIZE_T cbCache = LastLevelCacheBytes();
    std::vector<BYTE> sweep(cbCache ? cbCache / 2 : 16 * 1024 * 1024, 1);
    auto touchAll = [&sweep] {
        for (size_t k = 0; k < sweep.size(); k += 64) ++sweep[k];
    };
    std::printf("no callback against the same platform calls by hand (HandMadeFrame.h), between the same samples\n");
    std::printf("  %-18s %-22s %12s %10s %9s\n", "frame", "caches", "transform us", "by hand us", "extra us");
    for (const FrameSize* pSize : { &g_BenchSizes[0], &g_HandOffSize })
    {
        for (const bool bSwept : { false, true })
        {
            DWORD cbFrame = 0;
            ComPtr<IMFTransform> pTransform = MakeBenchTransform(*pSize, &cbFrame, false);
            if (!pTransform) return;
            ComPtr<IMFSample> pInput = MakeBenchSample(cbFrame), pOutput = MakeBenchSample(cbFrame);
            TurnSamples frames, byHand;
            int failures = 0;
            const int iterations = bSwept ? 200 : IterationsFor(cbFrame);
            for (int i = -4; i < iterations; ++i)
            {
                double tFrame = 0, tHand = 0;
                const bool bHandFirst = FloorGoesFirst(i);
                if (bSwept) touchAll();
                if (bHandFirst) tHand = TimeHandMadeFrame(pInput.Get(), pOutput.Get(), cbFrame);
                else if (FAILED(TimeOneFrame(pTransform.Get(), pInput.Get(), pOutput.Get(), &tFrame))) ++failures;
                if (bSwept) touchAll();
                if (!bHandFirst) tHand = TimeHandMadeFrame(pInput.Get(), pOutput.Get(), cbFrame);
                else if (FAILED(TimeOneFrame(pTransform.Get(), pInput.Get(), pOutput.Get(), &tFrame))) ++failures;
                if (tHand < 0) ++failures;
                if (i < 0) continue;
                frames.Add(bHandFirst, i, tFrame);
                byHand.Add(!bHandFirst, i, tHand);
            }
            const double tTransform = frames.Figure(), tHand = byHand.Figure();
            std::printf("  %-18s %-22s %12.1f %10.1f %9.1f\n", pSize->label,
                        bSwept ? "swept before each step" : "back to back", tTransform, tHand, tTransform - tHand);
            if (failures) std::printf("  (%d frames failed)\n", failures);
        }
    }
    std::printf("\n");
}
