// callback: frames with a no-op callback bound, against the floors of the
// frame path (FrameFloor.h). Direct calls against the two copies done alone
// (input to working buffer, working buffer to output; a kept frame's buffer
// becomes the last frame); calls handed to the owning thread against the same
// two copies with a bare PostMessage-and-event round trip between the same
// two threads in the middle, where the hand-off happens.
#include "Benchmark.h"
#include "BenchMedia.h"
#include "BenchOwnerThread.h"
#include "FrameFloor.h"
#include "NoOpCallback.h"
#include "TurnSamples.h"

#include <cstdio>
#include <new>
#include <vector>

namespace
{
// With 4000 samples, about 40 lie above the 99th percentile that PrintRow shows.
const int kHandOffFrames = 4000;

// Binds a callback that does nothing through the transform's attribute store. RunHandedOver passes
// TRUE for the transform whose calls go to the owning thread; direct calls use FALSE.
void BindNoOp(IMFTransform* pTransform, UINT32 bCallInSameThread)
{
    ComPtr<IMFAttributes> pStore;
    if (FAILED(pTransform->GetAttributes(pStore.put()))) return;
    NoOpCallback* pCallback = new (std::nothrow) NoOpCallback();
    if (!pCallback) return;
    pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, bCallInSameThread);
    pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback);
    // The store holds its own reference after SetUnknown, so the one from creation is given up
    // here.
    pCallback->Release();
}

void RunDirect()
{
    std::printf("direct call on the streaming thread, against the two copies alone\n");
    std::printf("%-18s %14s %14s %9s %8s\n", "frame", "transform us", "copies us", "extra us", "ratio");
    for (const FrameSize& size : g_BenchSizes)
    {
        DWORD cbFrame = 0;
        ComPtr<IMFTransform> pTransform = MakeBenchTransform(size, &cbFrame);
        if (!pTransform) return;
        BindNoOp(pTransform.Get(), FALSE);
        FrameAgainstFloor result;
        if (!MeasureFrameAgainstFloor(pTransform.Get(), size, cbFrame, &TwoCopies, &result))
        {
            std::printf("  frame failed\n");
            return;
        }
        // For a frame of 12.0 us over copies of 10.0 us the row shows 2.0 extra and a ratio of
        // 1.20.
        std::printf("%-18s %14.1f %14.1f %9.1f %8.2f\n", size.label, result.frame, result.floor,
                    result.frame - result.floor, result.frame / result.floor);
    }
}

// The times of one row: all of them for the tail, and by turn for the figure.
struct RowSamples
{
    std::vector<double> all;
    TurnSamples turns;
};

// Two timings taken one after the other, in turns as to which goes first.
template <class First, class Second>
void TimePair(int nFrame, First first, Second second, RowSamples* pFirst, RowSamples* pSecond)
{
    const bool bSecondFirst = FloorGoesFirst(nFrame);
    double tFirst = 0, tSecond = 0;
    if (bSecondFirst) tSecond = second();
    tFirst = first();
    if (!bSecondFirst) tSecond = second();
    // Negative frame numbers are warm-up: both timings ran, but neither is kept.
    if (nFrame < 0) return;
    pFirst->all.push_back(tFirst);
    // The flag tells whether this timing went second, so the two rows of a pair get opposite
    // values for the same frame.
    pFirst->turns.Add(bSecondFirst, nFrame, tFirst);
    pSecond->all.push_back(tSecond);
    pSecond->turns.Add(!bSecondFirst, nFrame, tSecond);
}

// Returns the figure so that RunHandedOver can build its ratios from the printed values. The tail
// comes from all samples together, which Percentile sorts in place; the figure comes from the
// samples kept by turn.
double PrintRow(const char* name, RowSamples& samples)
{
    const double figure = samples.turns.Figure();
    std::printf("  %-44s        %8.2f us   p99 %8.2f us\n", name, figure, Percentile(samples.all, 0.99));
    return figure;
}

void RunHandedOver()
{
    const FrameSize& size = g_HandOffSize;
    std::printf("\nhanded to the owning thread (%s), against the two copies with a bare\n"
                "PostMessage-and-event round trip between the same two threads in their middle\n", size.label);
    // Declared before the transforms so that it is destroyed after them: the thread still pumps
    // messages while they are released.
    BenchOwnerThread owner;
    DWORD cbFrame = 0;
    ComPtr<IMFTransform> pBound = MakeBenchTransform(size, &cbFrame);
    // The same frame with the callback called directly: what remains is the hand-off.
    ComPtr<IMFTransform> pDirect = MakeBenchTransform(size, &cbFrame);
    if (!pBound || !pDirect) return;
    // The binding runs on the owner's thread, which makes that thread the one the calls are handed
    // to. Run waits, so the callback is in place before the first frame.
    owner.Run([&] { BindNoOp(pBound.Get(), TRUE); });
    BindNoOp(pDirect.Get(), FALSE);
    ComPtr<IMFSample> pInput = MakeBenchSample(cbFrame), pOutput = MakeBenchSample(cbFrame);
    BenchBlock input(cbFrame, 0x5A), output(cbFrame, 0);
    // Both floors work on the same two blocks, so their copies have the same placement. Only this
    // one is given the owner, which it needs for the round trip.
    FrameFloor tripFloor(cbFrame, RowBytes(size), input.Data(), output.Data(), &owner);
    FrameFloor copiesFloor(cbFrame, RowBytes(size), input.Data(), output.Data());
    if (!tripFloor.IsValid() || !copiesFloor.IsValid()) return;

    RowSamples bound, withTrip, direct, copies;
    std::vector<double> bareTrips;
    int failures = 0;
    // The first 20 rounds, numbered -20 to -1, warm up the caches and both threads.
    for (int i = -20; i < kHandOffFrames; ++i)
    {
        TimePair(
            i,
            [&] {
                double t = 0;
                // Counts any result other than S_OK, success codes included, and warm-up rounds
                // too. The count only decides whether the note about skipped frames is printed.
                if (TimeOneFrame(pBound.Get(), pInput.Get(), pOutput.Get(), &t) != S_OK) ++failures;
                return t;
            },
            [&] { return TimeFloor(&TwoCopiesAndRoundTrip, tripFloor, i); }, &bound, &withTrip);
        TimePair(
            i,
            [&] {
                double t = 0;
                TimeOneFrame(pDirect.Get(), pInput.Get(), pOutput.Get(), &t);
                return t;
            },
            [&] { return TimeFloor(&TwoCopies, copiesFloor, i); }, &direct, &copies);
        // Timed in the same loop as the pairs, so the bare trip meets the same machine load as the
        // rows it is compared with.
        const double start = NowMicroseconds();
        owner.RoundTrip();
        const double tBareTrip = NowMicroseconds() - start;
        if (i >= 0) bareTrips.push_back(tBareTrip);
    }
    std::printf("  (by turn, TurnSamples.h; the bare trip is its median)\n");
    const double boundFigure = PrintRow("frame handed over", bound);
    const double withTripFigure = PrintRow("two copies + round trip", withTrip);
    const double directFigure = PrintRow("frame called directly", direct);
    const double copiesFigure = PrintRow("two copies", copies);
    // Bare trips have no partner to take turns with, so a plain median serves.
    const double bareTrip = Median(bareTrips);
    std::printf("  %-44s        %8.2f us   p99 %8.2f us\n", "round trip alone, back to back", bareTrip,
                Percentile(bareTrips, 0.99));
    // Subtracting the rows without a trip leaves the hand-off alone on both sides. With 130 bound,
    // 100 direct, 125 for copies with trip and 98 for copies, added is 30 and the trip in place
    // 27: a ratio of 1.11, where the whole-frame ratio 130 / 125 shows only 1.04.
    const double added = boundFigure - directFigure, tripInPlace = withTripFigure - copiesFigure;
    std::printf("  %-44s %8.2f (target <= 1.05)\n", "frame handed over / two copies + round trip",
                boundFigure / withTripFigure);
    std::printf("  %-44s %8.2f us\n", "added by the hand-off (over the direct call)", added);
    std::printf("  %-44s %8.2f us\n", "round trip between the copies", tripInPlace);
    std::printf("  %-44s %8.2f (target <= 1.05)%s\n", "added / round trip between the copies", added / tripInPlace,
                failures ? "   (some frames were skipped)" : "");
    // The empty string at the end fills the padded column of the second line, so its text lines up
    // under the first.
    std::printf("  %-44s %8.2f (a trip timed alone is quicker: neither\n"
                "  %-44s          thread sleeps long between trips)\n",
                "added / round trip alone", added / bareTrip, "");
}

void Run()
{
    RunDirect();
    RunHandedOver();
}

// Constructed before main starts, which is how the group gets into the list that main copies and
// sorts.
BenchmarkRegistrar s_registrar("callback", &Run);
}
