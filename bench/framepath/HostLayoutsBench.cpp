// The host's buffers as real pipelines hand them out: the platform's 2-D
// buffers, made like its allocators make them, in the row order of their
// side's type (bottom-up for a negative stride), and with rows wider than the
// frame's; each set against memory buffers with the same types in the same
// interleaved loop, for the modes whose copies touch a host buffer in every
// way (one copy, in and out, flipped in between).
#include "FramePathParts.h"

#include "BenchMedia.h"
#include "Benchmark.h"
#include "FramePathModes.h"
#include "transform/CMFTCallback.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
struct HostLayout
{
    const char* name;
    bool b2D;
    bool bTopDownTypes;  // the input type's order; the flip pair's output is the other
    UINT32 padPixels;    // a 2-D buffer is made this much wider than the frame
    size_t nBaseline;    // the 1-D layout of the same types
};

const HostLayout kHostLayouts[] = {
    { "1-D", false, false, 0, 0 },
    { "2-D bottom-up", true, false, 0, 0 },
    { "2-D padded", true, false, 16, 0 },
    { "1-D, top-down", false, true, 0, 3 },
    { "2-D top-down", true, true, 0, 3 },
};
const size_t kHostLayoutCount = sizeof(kHostLayouts) / sizeof(kHostLayouts[0]);
const char* const kTwoDModeNames[] = { "no callback", "keep", "flip pair, keep" };
const size_t kTwoDModeCount = sizeof(kTwoDModeNames) / sizeof(kTwoDModeNames[0]);

ComPtr<IMFTransform> MakeLayoutTransform(const FrameSize& size, bool bInTopDown, bool bOutTopDown, DWORD* pcbFrame)
{
    ComPtr<IMFTransform> pTransform;
    if (FAILED(CMFTCallback::CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(pTransform.put())))
        || FAILED(pTransform->SetInputType(0, MakeBenchType(size, bInTopDown).Get(), 0))
        || FAILED(pTransform->SetOutputType(0, MakeBenchType(size, bOutTopDown).Get(), 0)))
        return {};
    MFT_OUTPUT_STREAM_INFO info = {};
    pTransform->GetOutputStreamInfo(0, &info);
    *pcbFrame = info.cbSize;
    return pTransform;
}

ComPtr<IMFSample> MakeHostSample(const FrameSize& size, const HostLayout& layout, bool bTopDown, DWORD cbFrame)
{
    if (!layout.b2D) return MakeBenchSample(cbFrame);
    ComPtr<IMFMediaBuffer> pBuffer;
    ComPtr<IMFSample> pSample;
    if (FAILED(MFCreate2DMediaBuffer(size.width + layout.padPixels, size.height, size.pSubtype->Data1, !bTopDown,
                                     pBuffer.put()))
        || FAILED(MFCreateSample(pSample.put())))
        return {};
    ComPtr<IMF2DBuffer2> p2D;
    BYTE *pScan0 = nullptr, *pStart = nullptr;
    LONG lPitch = 0;
    DWORD cb = 0;
    if (FAILED(pBuffer->QueryInterface(IID_PPV_ARGS(p2D.put())))
        || FAILED(p2D->Lock2DSize(MF2DBuffer_LockFlags_Write, &pScan0, &lPitch, &pStart, &cb)))
        return {};
    std::memset(pStart, 0x5A, cb);
    p2D->Unlock2D();
    pSample->AddBuffer(pBuffer.Get());
    return pSample;
}

// The pitch of the platform's 2-D buffer for a layout, for the table.
LONG PitchOf(IMFSample* pSample)
{
    ComPtr<IMFMediaBuffer> pBuffer;
    ComPtr<IMF2DBuffer> p2D;
    BYTE* pScan0 = nullptr;
    LONG lPitch = 0;
    if (FAILED(pSample->GetBufferByIndex(0, pBuffer.put())) || FAILED(pBuffer->QueryInterface(IID_PPV_ARGS(p2D.put())))
        || FAILED(p2D->Lock2D(&pScan0, &lPitch)))
        return 0;
    p2D->Unlock2D();
    return lPitch;
}
}

void RunHostLayouts(BenchOwnerThread& owner)
{
    std::printf("host buffers: the platform's 2-D buffers against memory buffers of the same types, one interleaved loop\n");
    std::printf("(ratio: the 2-D row / the 1-D row of the same mode, size and types, target <= 1.05;\n"
                " pitch: the input buffer's, against rows of the frame's)\n");
    std::printf("  %-18s %-17s %-14s %8s %12s %7s\n", "frame", "mode", "host buffers", "pitch", "transform us",
                "ratio");
    for (const FrameSize& size : g_BenchSizes)
    {
        DWORD cbFrame = 0;
        const LONG cbRow = static_cast<LONG>(((size.bitCount * size.width + 31) >> 3) & ~3u);
        ComPtr<IMFTransform> transforms[kTwoDModeCount][kHostLayoutCount];
        ComPtr<IMFSample> inputs[kTwoDModeCount][kHostLayoutCount], outputs[kTwoDModeCount][kHostLayoutCount];
        for (size_t m = 0; m < kTwoDModeCount; ++m)
        {
            const FramePathMode* pMode = FindFramePathMode(kTwoDModeNames[m]);
            if (!pMode) return;
            for (size_t l = 0; l < kHostLayoutCount; ++l)
            {
                const bool bInTopDown = kHostLayouts[l].bTopDownTypes;
                const bool bOutTopDown = pMode->bFlip ? !bInTopDown : bInTopDown;
                transforms[m][l] = MakeLayoutTransform(size, bInTopDown, bOutTopDown, &cbFrame);
                if (!transforms[m][l]) return;
                BindFramePathMode(transforms[m][l].Get(), *pMode, owner);
                inputs[m][l] = MakeHostSample(size, kHostLayouts[l], bInTopDown, cbFrame);
                outputs[m][l] = MakeHostSample(size, kHostLayouts[l], bOutTopDown, cbFrame);
                if (!inputs[m][l] || !outputs[m][l]) return;
            }
        }
        std::vector<double> times[kTwoDModeCount][kHostLayoutCount];
        int failures = 0;
        const int iterations = IterationsFor(cbFrame);
        for (int i = -4; i < iterations; ++i)
        {
            for (size_t m = 0; m < kTwoDModeCount; ++m)
            {
                // The layouts take turns at going first after the previous mode.
                for (size_t k = 0; k < kHostLayoutCount; ++k)
                {
                    const size_t l = (k + static_cast<size_t>(i + 4)) % kHostLayoutCount;
                    double t = 0;
                    if (FAILED(TimeOneFrame(transforms[m][l].Get(), inputs[m][l].Get(), outputs[m][l].Get(), &t)))
                        ++failures;
                    if (i >= 0) times[m][l].push_back(t);
                }
            }
        }
        for (size_t m = 0; m < kTwoDModeCount; ++m)
        {
            double medians[kHostLayoutCount];
            for (size_t l = 0; l < kHostLayoutCount; ++l) medians[l] = Median(times[m][l]);
            for (size_t l = 0; l < kHostLayoutCount; ++l)
            {
                const HostLayout& layout = kHostLayouts[l];
                const LONG lPitch = layout.b2D ? PitchOf(inputs[m][l].Get())
                                               : (layout.bTopDownTypes ? cbRow : -cbRow);
                std::printf("  %-18s %-17s %-14s %8ld %12.1f", size.label, kTwoDModeNames[m], layout.name,
                            static_cast<long>(lPitch), medians[l]);
                if (layout.b2D) std::printf(" %7.2f", medians[l] / medians[layout.nBaseline]);
                std::printf("\n");
            }
        }
        if (failures) std::printf("  (%d frames failed)\n", failures);
        std::fflush(stdout);
    }
    std::printf("\n");
}
