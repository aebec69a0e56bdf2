// callback: frames with a no-op callback bound. Direct calls against the same
// two copies done alone (in, out; a kept frame's buffer becomes the last frame); calls handed to the owning
// thread against a bare PostMessage-and-event round trip between the same two
// threads.
#include "Benchmark.h"
#include "BenchMedia.h"
#include "Module.h"
#include "NoOpCallback.h"
#include "BenchOwnerThread.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace
{
void BindNoOp(IMFTransform* pTransform, UINT32 bCallInSameThread)
{
    ComPtr<IMFAttributes> pStore;
    if (FAILED(pTransform->GetAttributes(&pStore))) return;
    NoOpCallback* pCallback = new (std::nothrow) NoOpCallback();
    if (!pCallback) return;
    pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, bCallInSameThread);
    pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback);
    pCallback->Release();
}

void RunDirect()
{
    std::printf("direct call on the streaming thread, against the two copies alone\n");
    std::printf("%-18s %14s %14s %8s\n", "frame", "transform us", "copies us", "ratio");
    for (const FrameSize& size : g_BenchSizes)
    {
        DWORD cbFrame = 0;
        ComPtr<IMFTransform> pTransform = MakeBenchTransform(size, &cbFrame);
        if (!pTransform) return;
        BindNoOp(pTransform.Get(), FALSE);
        FrameAgainstCopies result;
        // Input to working buffer, working buffer to the output.
        if (!MeasureFrameAgainstCopies(pTransform.Get(), cbFrame, 2, &result))
        {
            std::printf("  frame failed\n");
            return;
        }
        std::printf("%-18s %14.1f %14.1f %8.2f\n", size.label, result.frame, result.copies, result.frame / result.copies);
    }
}

void RunHandedOver()
{
    const FrameSize& size = g_HandOffSize;
    std::printf("\nhanded to the owning thread (%s): time added to a frame, against a bare\n"
                "PostMessage-and-event round trip between the same two threads\n", size.label);
    BenchOwnerThread owner;
    DWORD cbFrame = 0;
    ComPtr<IMFTransform> pBound = MakeBenchTransform(size, &cbFrame);
    // The same frame with the callback called directly: what remains is the hand-off.
    ComPtr<IMFTransform> pDirect = MakeBenchTransform(size, &cbFrame);
    if (!pBound || !pDirect) return;
    owner.Run([&] { BindNoOp(pBound.Get(), TRUE); });
    BindNoOp(pDirect.Get(), FALSE);
    ComPtr<IMFSample> pInput = MakeBenchSample(cbFrame), pOutput = MakeBenchSample(cbFrame);

    std::vector<double> bound, direct, roundTrips;
    int failures = 0;
    for (int i = -20; i < 2000; ++i)
    {
        double tBound = 0, tDirect = 0;
        if (TimeOneFrame(pBound.Get(), pInput.Get(), pOutput.Get(), &tBound) != S_OK) ++failures;
        TimeOneFrame(pDirect.Get(), pInput.Get(), pOutput.Get(), &tDirect);
        const double start = NowMicroseconds();
        owner.RoundTrip();
        const double tTrip = NowMicroseconds() - start;
        if (i < 0) continue;
        bound.push_back(tBound);
        direct.push_back(tDirect);
        roundTrips.push_back(tTrip);
    }
    const double directMedian = Median(direct);
    std::vector<double> added;
    for (double t : bound) added.push_back(t - directMedian);
    const double addedMedian = Median(added), addedP99 = Percentile(added, 0.99);
    const double tripMedian = Median(roundTrips), tripP99 = Percentile(roundTrips, 0.99);
    std::printf("  %-36s median %8.2f us   p99 %8.2f us\n", "added by the hand-off", addedMedian, addedP99);
    std::printf("  %-36s median %8.2f us   p99 %8.2f us\n", "PostMessage + event round trip", tripMedian, tripP99);
    std::printf("  %-36s %.2f (target <= 1.20)%s\n", "median ratio", addedMedian / tripMedian,
                failures ? "   (some frames were skipped)" : "");
}

void Run()
{
    RunDirect();
    RunHandedOver();
}

BenchmarkRegistrar s_registrar("callback", &Run);
}
