/*
 * Pairs each way of driving the transform with the hand-made copies it is timed against. A table
 * row holds both halves: the settings that BindFramePathMode puts on a transform, and a floor step
 * that the benchmarks call with the frame number, so alternating modes can do different work on
 * odd frames. Row order matters, since the host copy benchmark picks rows 0 and 1 by position.
 */
#include "FramePathModes.h"

#include "BenchCallback.h"
#include "BenchOwnerThread.h"
#include "FrameFloor.h"

#include <cstring>
#include <new>

namespace
{
const HRESULT OK = VDCALBK_ERR_OK, DROP = VDCALBK_ERR_DROP, LAST = VDCALBK_ERR_DELIVERLASTFRAME;

// The read sits between the two copies, so its cost counts in the floor too and is not charged to
// the transform.
void TwoCopiesAndRead(FrameFloor& f, int)
{
    f.In();
    BenchCallback::ReadFrame(f.Work(), static_cast<LONG>(f.FrameBytes()));
    f.OutKept();
}
void RepeatEverySecond(FrameFloor& f, int n)
{
    f.In();
    // Warm-up frames have negative numbers: -1 % 2 is -1, still non-zero, so odd frames repeat
    // there as well.
    if (n % 2) f.OutRepeated();
    else f.OutKept();
}
void DropEverySecond(FrameFloor& f, int n)
{
    f.In();
    // Frames 0 and 2 go out; 1 and 3 end after the copy in, matching the OK, DROP order of the
    // row's answers.
    if (n % 2 == 0) f.OutKept();
}
void FlippedTwoCopies(FrameFloor& f, int) { f.InFlipped(); f.OutKept(); }

// With provided samples the frame that goes out is the working buffer
// itself, or a sample over the last frame's: the one copy in.
void OneCopyKept(FrameFloor& f, int) { f.In(); f.Kept(); }
void OneCopyAndRead(FrameFloor& f, int)
{
    f.In();
    BenchCallback::ReadFrame(f.Work(), static_cast<LONG>(f.FrameBytes()));
    f.Kept();
}
// Serves both the repeat and the drop row: in either, an odd frame costs the copy in and nothing
// more.
void OneCopyKeptEverySecond(FrameFloor& f, int n)
{
    f.In();
    if (n % 2 == 0) f.Kept();
}
void FlippedOneCopy(FrameFloor& f, int) { f.InFlipped(); f.Kept(); }
void OneCopyAndRoundTrip(FrameFloor& f, int)
{
    f.In();
    // Needs a floor built with an owner thread; the cold-cache benchmark builds its floors without
    // one and skips these modes.
    f.Owner()->RoundTrip();
    f.Kept();
}
}

// The modes with provided samples follow the host's own, in the same order.
// Without a callback the input sample itself goes out: no copy at all, so
// its row is set against one copy, with a target of a tenth of it.
const FramePathMode g_FramePathModes[] = {
    { "no callback", false, {}, false, false, false, "1 copy", &OneCopy, 1.05, false },
    { "keep", true, { OK }, false, false, false, "2 copies", &TwoCopies, 1.05, false },
    { "read and keep", true, { OK }, true, false, false, "2 copies + read", &TwoCopiesAndRead, 1.05, false },
    { "repeat every 2nd", true, { OK, LAST }, false, false, false, "2 copies", &RepeatEverySecond, 1.05, false },
    { "drop every 2nd", true, { OK, DROP }, false, false, false, "2 or 1 copies", &DropEverySecond, 1.05, false },
    { "flip pair, keep", true, { OK }, false, true, false, "2 copies, flip", &FlippedTwoCopies, 1.05, false },
    { "owning thread keep", true, { OK }, false, false, true, "2 copies + trip", &TwoCopiesAndRoundTrip, 1.10, false },
    { "no callback", false, {}, false, false, false, "1 copy (none)", &OneCopy, 0.10, true },
    { "keep", true, { OK }, false, false, false, "1 copy", &OneCopyKept, 1.05, true },
    { "read and keep", true, { OK }, true, false, false, "1 copy + read", &OneCopyAndRead, 1.05, true },
    { "repeat every 2nd", true, { OK, LAST }, false, false, false, "1 copy", &OneCopyKeptEverySecond, 1.05, true },
    { "drop every 2nd", true, { OK, DROP }, false, false, false, "1 copy", &OneCopyKeptEverySecond, 1.05, true },
    { "flip pair, keep", true, { OK }, false, true, false, "1 copy, flip", &FlippedOneCopy, 1.05, true },
    { "owning thread keep", true, { OK }, false, false, true, "1 copy + trip", &OneCopyAndRoundTrip, 1.10, true },
};

const FramePathMode* FindFramePathMode(const char* name)
{
    // Names recur among the provided rows, so the flag decides: "keep" gives the row with two
    // copies.
    for (const FramePathMode& mode : g_FramePathModes)
        if (!mode.bProvided && std::strcmp(mode.name, name) == 0) return &mode;
    return nullptr;
}

void BindFramePathMode(IMFTransform* pTransform, const FramePathMode& mode, BenchOwnerThread& owner)
{
    ComPtr<IMFAttributes> pStore;
    if (FAILED(pTransform->GetAttributes(pStore.put()))) return;
    // Set before the check for a callback, because the provided row without one needs it too.
    if (mode.bProvided) pStore->SetUINT32(VDCALBK_ATTR_PROVIDESAMPLES, 1);
    if (!mode.bBound) return;
    // Captures locals by reference, so it must have run before this function returns.
    auto bind = [&] {
        BenchCallback* pCallback = new (std::nothrow) BenchCallback(mode.answers, mode.bRead);
        if (!pCallback) return;
        pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, mode.bOwner ? 1 : 0);
        pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback);
        // The attribute store holds its own reference, which keeps the callback alive from here
        // on.
        pCallback->Release();
    };
    if (mode.bOwner) owner.Run(bind);
    else bind();
}
