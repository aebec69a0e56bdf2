#include "FramePathModes.h"

#include "BenchCallback.h"
#include "BenchOwnerThread.h"

#include <cstring>
#include <new>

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
}

const FramePathMode g_FramePathModes[] = {
    { "no callback", false, {}, false, false, false, "1 copy", &OneCopy, 1.05 },
    { "keep", true, { OK }, false, false, false, "2 copies", &TwoCopies, 1.05 },
    { "read and keep", true, { OK }, true, false, false, "2 copies + read", &TwoCopiesAndRead, 1.05 },
    { "repeat every 2nd", true, { OK, LAST }, false, false, false, "2 copies", &RepeatEverySecond, 1.05 },
    { "drop every 2nd", true, { OK, DROP }, false, false, false, "2 or 1 copies", &DropEverySecond, 1.05 },
    { "flip pair, keep", true, { OK }, false, true, false, "2 copies, flip", &FlippedTwoCopies, 1.05 },
    { "owning thread keep", true, { OK }, false, false, true, "2 copies + trip", &TwoCopiesAndRoundTrip, 1.10 },
};

const FramePathMode* FindFramePathMode(const char* name)
{
    for (const FramePathMode& mode : g_FramePathModes)
        if (std::strcmp(mode.name, name) == 0) return &mode;
    return nullptr;
}

void BindFramePathMode(IMFTransform* pTransform, const FramePathMode& mode, BenchOwnerThread& owner)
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
