#include "UnloadCycles.h"

#include "StressCallback.h"
#include "StressClock.h"
#include "QxFVCallback.h"
#include "support/ComponentDll.h"
#include "support/MediaBuilders.h"
#include "support/OwnerThread.h"
#include "support/ProcessHandles.h"

#include <mferror.h>

namespace
{
const UINT32 kWidth = 64;
const UINT32 kHeight = 48;
const DWORD kUnloadWaitMs = 5000;
// Every so many cycles one ends with a late call, and one with a queued call.
const UINT32 kOutstandingEvery = 20;

enum class Ending { Quiet, LateCall, QueuedCall };

Ending EndingOf(UINT32 cycle)
{
    if (cycle % kOutstandingEvery == kOutstandingEvery / 2) return Ending::LateCall;
    if (cycle % kOutstandingEvery == kOutstandingEvery - 1) return Ending::QueuedCall;
    return Ending::Quiet;
}

HRESULT Frame(IMFTransform* pTransform, BYTE seed)
{
    const DWORD cb = DibImageSize(MFVideoFormat_RGB32, kWidth, kHeight);
    HRESULT hr = pTransform->ProcessInput(0, MakeSample(PatternBytes(cb, seed)).Get(), 0);
    if (FAILED(hr)) return hr;
    ComPtr<IMFSample> pOut = MakeEmptySample(cb);
    MFT_OUTPUT_DATA_BUFFER buffer = {};
    buffer.pSample = pOut.Get();
    DWORD dwStatus = 0;
    hr = pTransform->ProcessOutput(0, 1, &buffer, &dwStatus);
    if (buffer.pEvents) buffer.pEvents->Release();
    return hr;
}

// The transform's part of a cycle; returns with every reference of the
// host let go. False on an unexpected failure.
bool StreamAndRelease(const ComponentDll& dll, OwnerThread& owner, Ending ending, UINT16 mark, HANDLE hRelease,
                      CycleFigures* pFigures)
{
    ComPtr<IMFTransform> pTransform;
    ComPtr<IMFAttributes> pStore;
    if (FAILED(dll.CreateTransform(pTransform.put())) || FAILED(pTransform->GetAttributes(pStore.put()))) return false;
    if (FAILED(pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight).Get(), 0))
        || FAILED(pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight).Get(), 0)))
        return false;

    ComPtr<StressCallback> pCallback = StressCallback::Create(StressCallback::Exposes::Both, mark, nullptr);
    if (!pCallback) return false;
    owner.Run([&] {
        pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 1);
        pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown());
    });
    // Handed over to the pumping owner; a loaded machine may make one miss its wait.
    for (BYTE seed = 1; seed <= 2; ++seed)
    {
        const HRESULT hr = Frame(pTransform.Get(), seed);
        if (hr != S_OK && hr != MF_E_TRANSFORM_NEED_MORE_INPUT) return false;
    }

    // The call outlives its wait: held inside the callback, or queued behind
    // an owner that does not pump, until the host has let go of everything.
    if (ending == Ending::LateCall) pCallback->HoldNextCall(hRelease);
    if (ending == Ending::QueuedCall) owner.Block();
    const bool bSkipped = ending == Ending::Quiet || Frame(pTransform.Get(), 3) == MF_E_TRANSFORM_NEED_MORE_INPUT;

    pStore.Reset();
    pTransform.Reset();
    pCallback.Reset();
    if (ending != Ending::Quiet && dll.CanUnloadNow() == S_FALSE) ++pFigures->heldWhileOutstanding;
    SetEvent(hRelease);
    if (ending == Ending::QueuedCall) owner.Unblock();
    return bSkipped;
}

void RunCycle(OwnerThread& owner, UINT32 cycle, CycleFigures* pFigures)
{
    ComponentDll dll;
    HANDLE hRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!dll.Handle() || !hRelease)
    {
        ++pFigures->errors;
        if (hRelease) CloseHandle(hRelease);
        return;
    }
    const Ending ending = EndingOf(cycle);
    const UINT16 mark = static_cast<UINT16>(cycle % 0xFFFE + 1);
    if (!StreamAndRelease(dll, owner, ending, mark, hRelease, pFigures)) ++pFigures->errors;
    if (ending == Ending::LateCall) ++pFigures->lateHandOffs;
    if (ending == Ending::QueuedCall) ++pFigures->queuedHandOffs;

    // Once the DLL may go, no held call waits on the event any more.
    double waited = 0;
    if (!UnloadAtFirstOk(dll, &waited))
    {
        ++pFigures->neverUnloadable;
        return;
    }
    if (waited > pFigures->longestUnloadWaitMs) pFigures->longestUnloadWaitMs = waited;
    CloseHandle(hRelease);
}
}

bool UnloadAtFirstOk(ComponentDll& dll, double* pWaitedMs)
{
    const double start = StressNowMs();
    while (dll.CanUnloadNow() != S_OK)
    {
        if (StressNowMs() - start > kUnloadWaitMs) return false;
        SwitchToThread();
    }
    dll.Unload();
    *pWaitedMs = StressNowMs() - start;
    return true;
}

void RunUnloadCycles(UINT32 cCycles, CycleFigures* pFigures)
{
    *pFigures = CycleFigures();
    OwnerThread owner;
    // The first cycle sets up what the platform keeps for the process (its
    // window station, message queues, the loader's own state); the count
    // starts after it.
    CycleFigures warmUp;
    RunCycle(owner, 0, &warmUp);
    pFigures->errors += warmUp.errors + warmUp.neverUnloadable;
    pFigures->handlesStart = ProcessHandleCount();
    for (UINT32 cycle = 1; cycle <= cCycles; ++cycle)
    {
        RunCycle(owner, cycle, pFigures);
        ++pFigures->cycles;
    }
    owner.Run([] {});
    pFigures->handlesEnd = ProcessHandleCount();
}
