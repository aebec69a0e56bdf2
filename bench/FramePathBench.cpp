// framepath: every mode of the frame path against the floor of the copies
// that its behaviour strictly needs, done by hand in the same loop with the
// same buffer roles (input, working buffer, last frame, output) and stored the
// way the transform stores them (FrameFloor.h). All modes and
// floors of one size run interleaved frame by frame; each row prints the
// figures by turn (TurnSamples.h), the time the transform adds to its floor (at 64x64, where the copies take
// next to nothing, the fixed cost of a frame) and the ratio transform / floor.
// Each size is timed in five placements of all its buffers, and a row is the
// placement of its median ratio, the others' ratios beside it.
#include "Benchmark.h"
#include "BenchCallback.h"
#include "BenchMedia.h"
#include "BenchOwnerThread.h"
#include "FramePathPeer.h"
#include "FrameFloor.h"
#include "HandMadeFrame.h"
#include "TurnSamples.h"
#include "platform/ProcessorCache.h"
#include "transform/CMFTCallback.h"
#include "util/BufferLock.h"
#include "util/StreamingCopy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace
{
const HRESULT OK = VDCALBK_ERR_OK, DROP = VDCALBK_ERR_DROP, LAST = VDCALBK_ERR_DELIVERLASTFRAME;

void TwoCopiesAndRead(FrameFloor& f, int)
{
    f.In();
    BenchCallback::ReadFrame(f.Work(), static_cast<LONG>(f.FrameBytes()));
    f.OutKept();
}
void RepeatEverySecond(FrameFloor& f, int n)
{
    f.In();
    if (n % 2) f.OutRepeated();
    else f.OutKept();
}
void DropEverySecond(FrameFloor& f, int n)
{
    f.In();
    if (n % 2 == 0) f.OutKept();
}
void FlippedTwoCopies(FrameFloor& f, int) { f.InFlipped(); f.OutKept(); }

struct Mode
{
    const char* name;
    bool bBound;
    std::vector<HRESULT> answers;
    bool bRead;
    bool bFlip;
    bool bOwner;
    const char* floorName;
    FloorStep floor;
    double target;
};

const Mode kModes[] = {
    { "no callback", false, {}, false, false, false, "1 copy", &OneCopy, 1.05 },
    { "keep", true, { OK }, false, false, false, "2 copies", &TwoCopies, 1.05 },
    { "read and keep", true, { OK }, true, false, false, "2 copies + read", &TwoCopiesAndRead, 1.05 },
    { "repeat every 2nd", true, { OK, LAST }, false, false, false, "2 copies", &RepeatEverySecond, 1.05 },
    { "drop every 2nd", true, { OK, DROP }, false, false, false, "2 or 1 copies", &DropEverySecond, 1.05 },
    { "flip pair, keep", true, { OK }, false, true, false, "2 copies, flip", &FlippedTwoCopies, 1.05 },
    { "owning thread keep", true, { OK }, false, false, true, "2 copies + trip", &TwoCopiesAndRoundTrip, 1.10 },
};
const size_t kModeCount = sizeof(kModes) / sizeof(kModes[0]);

void Bind(IMFTransform* pTransform, const Mode& mode, BenchOwnerThread& owner)
{
    if (!mode.bBound) return;
    ComPtr<IMFAttributes> pStore;
    if (FAILED(pTransform->GetAttributes(pStore.put()))) return;
    auto bind = [&] {
        BenchCallback* pCallback = new (std::nothrow) BenchCallback(mode.answers, mode.bRead);
        if (!pCallback) return;
        pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, mode.bOwner ? 1 : 0);
        pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback);
        pCallback->Release();
    };
    if (mode.bOwner) owner.Run(bind);
    else bind();
}

void ReadSample(IMFSample* pSample)
{
    ComPtr<IMFMediaBuffer> pBuffer;
    if (FAILED(pSample->ConvertToContiguousBuffer(pBuffer.put()))) return;
    CBufferLock lock(pBuffer.Get());
    if (SUCCEEDED(lock.Lock())) BenchCallback::ReadFrame(lock.Data(), static_cast<LONG>(lock.MaxLength()));
}

// One mode's figures in one placement.
struct ModeFigures
{
    double transform = 0, floor = 0;
    double Ratio() const { return floor > 0 ? transform / floor : 0.0; }
};

// What the frames of one placement came to.
struct PlacementRun
{
    ModeFigures modes[kModeCount];
    int failures = 0, skipped = 0;
    bool bStreamsToHost = false;
};

// Every mode of one size, with the transforms, samples and floors allocated
// anew: where ~40 MB of buffers fall in a 32 MB cache moves a row by a few
// per cent either way, and stays so for the whole placement. The peer, if
// given, is timed alongside.
bool RunPlacement(const FrameSize& size, BenchOwnerThread& owner, CFramePathPeer* pPeer,
                  std::vector<double> (&peerTimes)[CFramePathPeer::kJobCount], PlacementRun* pRun)
{
    DWORD cbFrame = 0;
    ComPtr<IMFTransform> transforms[kModeCount];
    for (size_t m = 0; m < kModeCount; ++m)
    {
        transforms[m] = MakeBenchTransform(size, &cbFrame, kModes[m].bFlip);
        if (!transforms[m]) return false;
        Bind(transforms[m].Get(), kModes[m], owner);
    }
    ComPtr<IMFSample> pInput = MakeBenchSample(cbFrame), pOutput = MakeBenchSample(cbFrame);

    // Each mode's floor has buffers of its own, as each transform has its
    // own working buffer and last frame; input and output are shared by all,
    // as the samples are.
    BenchBlock input(cbFrame, 0x5A), output(cbFrame, 0);
    std::vector<std::unique_ptr<FrameFloor>> floors;
    for (size_t m = 0; m < kModeCount; ++m)
    {
        floors.push_back(std::make_unique<FrameFloor>(cbFrame, RowBytes(size), input.Data(), output.Data(), &owner));
        if (!floors.back()->IsValid()) return false;
    }

    TurnSamples frameTimes[kModeCount], floorTimes[kModeCount];
    const int iterations = IterationsFor(cbFrame);
    for (int i = -4; i < iterations; ++i)
    {
        for (size_t m = 0; m < kModeCount; ++m)
        {
            // Whichever runs first after the previous mode pays for the caches
            // that mode left behind: the two take turns at going first.
            double tFrame = 0, tFloor = 0;
            const bool bFloorFirst = FloorGoesFirst(i);
            if (bFloorFirst) tFloor = TimeFloor(kModes[m].floor, *floors[m], i);
            const HRESULT hr = TimeOneFrame(transforms[m].Get(), pInput.Get(), pOutput.Get(), &tFrame);
            if (!bFloorFirst) tFloor = TimeFloor(kModes[m].floor, *floors[m], i);
            if (FAILED(hr) && hr != MF_E_TRANSFORM_NEED_MORE_INPUT) ++pRun->failures;
            // A frame the owning thread skipped would flatter the row.
            if (kModes[m].bOwner && hr == MF_E_TRANSFORM_NEED_MORE_INPUT) ++pRun->skipped;
            if (i < 0) continue;
            frameTimes[m].Add(bFloorFirst, i, tFrame);
            floorTimes[m].Add(!bFloorFirst, i, tFloor);
        }
        for (int j = 0; pPeer && j < CFramePathPeer::kJobCount; ++j)
        {
            double tPeer = 0;
            if (!pPeer->TimeOneFrame(j, i, &tPeer)) ++pRun->failures;
            if (i >= 0) peerTimes[j].push_back(tPeer);
        }
    }
    for (size_t m = 0; m < kModeCount; ++m)
        pRun->modes[m] = { frameTimes[m].Figure(), floorTimes[m].Figure() };
    pRun->bStreamsToHost = static_cast<CMFTCallback*>(transforms[0].Get())->StreamsToHostForTesting();
    return true;
}

// Every size is timed in several placements, and each row is the placement
// of its median ratio.
const int kPlacements = 5;

void RunSize(const FrameSize& size, BenchOwnerThread& owner, CFramePathPeer* pPeer)
{
    const DWORD cbFrame = RowBytes(size) * size.height;
    const int placements = kPlacements;
    const bool bPeer = pPeer && pPeer->Start(size);
    std::vector<double> peerTimes[CFramePathPeer::kJobCount];
    std::vector<PlacementRun> runs(placements);
    int failures = 0, skipped = 0;
    for (int p = 0; p < placements; ++p)
    {
        // The peer only alongside the first placement: it is not placed anew.
        if (!RunPlacement(size, owner, bPeer && p == 0 ? pPeer : nullptr, peerTimes, &runs[p])) return;
        failures += runs[p].failures;
        skipped += runs[p].skipped;
    }

    std::printf("%s (%lu bytes, host copy: %s", size.label, static_cast<unsigned long>(cbFrame),
                runs[0].bStreamsToHost ? "non-temporal stores" : "memcpy");
    if (placements > 1) std::printf("; each row: the placement of the median ratio, of %d", placements);
    std::printf(")\n");
    std::printf("  %-20s %12s  %-16s %10s %9s %7s %7s %10s %9s\n", "mode", "transform us", "floor", "floor us",
                "extra us", "ratio", "target", "peer us", "tr/peer");
    for (size_t m = 0; m < kModeCount; ++m)
    {
        std::vector<ModeFigures> figures;
        for (const PlacementRun& run : runs) figures.push_back(run.modes[m]);
        std::sort(figures.begin(), figures.end(),
                  [](const ModeFigures& a, const ModeFigures& b) { return a.Ratio() < b.Ratio(); });
        const ModeFigures& row = figures[figures.size() / 2];
        const int job = CFramePathPeer::JobFor(kModes[m].answers, kModes[m].bRead, kModes[m].bFlip, kModes[m].bOwner);
        std::printf("  %-20s %12.1f  %-16s %10.1f %9.1f %7.2f %7.2f", kModes[m].name, row.transform,
                    kModes[m].floorName, row.floor, row.transform - row.floor, row.Ratio(), kModes[m].target);
        if (bPeer && job >= 0)
        {
            const double tPeer = Median(peerTimes[job]);
            std::printf(" %10.1f %9.2f", tPeer, row.transform / tPeer);
        }
        if (placements > 1)
        {
            std::printf("   (");
            for (size_t k = 0; k < figures.size(); ++k) std::printf("%s%.2f", k ? " " : "", figures[k].Ratio());
            std::printf(")");
        }
        std::printf("\n");
    }
    if (bPeer) pPeer->Stop();
    if (failures) std::printf("  (%d frames failed)\n", failures);
    if (skipped) std::printf("  (%d owning-thread frames were skipped)\n", skipped);
}

// The copy routine alone: the CRT's memcpy against non-temporal stores, into
// a destination that is not read again (the host's output), per frame size.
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

// The same choice inside the transform: each size with the host's copy forced
// to one way and to the other, without a callback and keeping every frame,
// and once more with a host that reads the output right after the frame (as
// an encoder or a renderer would), which cached stores would have served.
struct HostCopyCase
{
    size_t nMode;
    bool bHostReads;
};

const HostCopyCase kHostCopyCases[] = { { 0, false }, { 1, false }, { 0, true } };

void RunHostCopyChoice(BenchOwnerThread& owner)
{
    std::printf("host copy inside the transform, memcpy against non-temporal stores\n");
    std::printf("  %-18s %-24s %12s %14s %7s\n", "frame", "mode", "memcpy us", "streaming us", "ratio");
    for (const FrameSize& size : g_BenchSizes)
    {
        for (const HostCopyCase& c : kHostCopyCases)
        {
            const size_t m = c.nMode;
            DWORD cbFrame = 0;
            ComPtr<IMFTransform> ways[2];
            for (int way = 0; way < 2; ++way)
            {
                ways[way] = MakeBenchTransform(size, &cbFrame);
                if (!ways[way]) return;
                Bind(ways[way].Get(), kModes[m], owner);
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
            const std::string mode = std::string(kModes[m].name) + (c.bHostReads ? ", host reads" : "");
            std::printf("  %-18s %-24s %12.1f %14.1f %7.2f\n", size.label, mode.c_str(), plain, streaming,
                        streaming / plain);
        }
    }
    std::printf("\n");
}

// The host's buffers as real pipelines hand them out: the platform's 2-D
// buffers, made like its allocators make them, in the row order of their
// side's type (bottom-up for a negative stride), and with rows wider than the
// frame's; each set against memory buffers with the same types in the same
// interleaved loop, for the modes whose copies touch a host buffer in every
// way (one copy, in and out, flipped in between).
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

const Mode* FindMode(const char* name)
{
    for (const Mode& mode : kModes)
        if (std::strcmp(mode.name, name) == 0) return &mode;
    return nullptr;
}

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
            const Mode* pMode = FindMode(kTwoDModeNames[m]);
            if (!pMode) return;
            for (size_t l = 0; l < kHostLayoutCount; ++l)
            {
                const bool bInTopDown = kHostLayouts[l].bTopDownTypes;
                const bool bOutTopDown = pMode->bFlip ? !bInTopDown : bInTopDown;
                transforms[m][l] = MakeLayoutTransform(size, bInTopDown, bOutTopDown, &cbFrame);
                if (!transforms[m][l]) return;
                Bind(transforms[m][l].Get(), *pMode, owner);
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

// The fixed cost of a frame as a frame of a camera's size meets it: its
// copies, and whatever else runs between two frames, push the transform's
// objects, the platform's code and data and the address translations out of
// the caches. Frames of 64x64 (copies of next to nothing), with half the
// last-level cache's worth of memory touched before every step, frame and
// floor alike.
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
    for (const Mode& mode : kModes)
    {
        if (mode.bOwner) continue;
        DWORD cbFrame = 0;
        ComPtr<IMFTransform> pTransform = MakeBenchTransform(size, &cbFrame, mode.bFlip);
        if (!pTransform) return;
        Bind(pTransform.Get(), mode, owner);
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

// What of a frame nobody looks at is the platform's: the transform without a
// callback against the same platform calls made by hand, between the same
// samples, back to back and with the caches swept before every step (as the
// other modes and the host's own work sweep them in a real run).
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

void Run()
{
    RunCopyRoutine();
    BenchOwnerThread owner;
    RunHostCopyChoice(owner);
    RunHostLayouts(owner);
    RunColdFixedCost(owner);
    RunPlatformShare();
    CFramePathPeer peer;
    std::printf("peer: %s\n", peer.Describe());
    std::printf("ratio: transform / floor (target per row); tr/peer: transform / peer (target <= 0.90)\n"
                "transform and floor: the mean of the medians by turn (TurnSamples.h)\n\n");
    for (const FrameSize& size : g_BenchSizes)
    {
        RunSize(size, owner, peer.Available() ? &peer : nullptr);
        std::printf("\n");
        std::fflush(stdout);
    }
}

BenchmarkRegistrar s_registrar("framepath", &Run);
}
