/*
 * Streams numbered frames through one transform while four helper threads disturb it, and counts
 * what comes out. RunStreamStress sets up the transform and its attribute store, then two threads
 * swap callback objects, one flips the calling mode and one saves and loads settings, all through
 * the StressRun they share. Meanwhile StreamFrames, on the caller's thread, sends frames one at a
 * time, and CheckOutput judges each output against the ledger in which the callbacks' answers
 * stand. Once the last frame is through, the stop flag ends the helpers, and their counts are read
 * after the joins.
 */
#include "StreamStress.h"

#include "FrameLedger.h"
#include "FramePattern.h"
#include "StressCallback.h"
#include "StressClock.h"
#include "QxFVCallback.h"
#include "support/MediaBuilders.h"
#include "util/BufferLock.h"

#include <atomic>
#include <mferror.h>
#include <objbase.h>
#include <thread>
#include <vector>

namespace
{
const DWORD kRebindEveryMs = 15;
const DWORD kToggleEveryMs = 3;
const DWORD kSettingsEveryMs = 10;
const LONGLONG kFrameDuration = 333333;

// Shared by both binder threads and by all runs in the process, so neighbouring bindings get
// different marks.
std::atomic<LONG> g_nextMark{1};

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Everything the helper threads share with the streaming thread.
struct StressRun
{
    // Borrowed pointers: RunStreamStress keeps their owners alive until every helper has been
    // joined.
    IMFAttributes* pStore = nullptr;
    IQxFVCallback* pAutomation = nullptr;  // may be null
    FrameLedger* pLedger = nullptr;
    BOOL bCallInSameThread = FALSE;
    std::atomic<bool> bStop{false};
    std::atomic<LONG> rebinds{0};
    std::atomic<LONG> toggles{0};
    std::atomic<LONG> saves{0};
    std::atomic<LONG> loads{0};
    std::atomic<LONG> positionReads{0};
};

// An application thread with a message loop: it binds callback objects of
// every kind, and so owns their dispatchers and runs their handed-over calls.
void BinderLoop(StressRun& run, UINT32 seed)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const StressCallback::Exposes kinds[] = { StressCallback::Exposes::Callback, StressCallback::Exposes::Callback2,
                                              StressCallback::Exposes::Both, StressCallback::Exposes::Neither };
    DWORD dwNext = GetTickCount();
    UINT32 turn = seed;
    while (!run.bStop)
    {
        // With no handles to wait for, this sleeps up to 2 ms or until a message arrives, so
        // handed-over calls are served promptly between rebinds.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        PumpMessages();
        // The signed difference survives the tick count's wrap: now 5 and due 0xFFFFFFFB give 10,
        // so the turn is due.
        if (static_cast<LONG>(GetTickCount() - dwNext) < 0) continue;
        dwNext += kRebindEveryMs;
        ++turn;
        if (turn % 9 == 0)
        {
            run.pStore->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0);
        }
        else
        {
            // Marks stay within 1 to 0xFFFE: counter 0xFFFD gives 0xFFFE, and 0xFFFE starts again
            // at 1.
            const UINT16 mark = static_cast<UINT16>((g_nextMark++ % 0xFFFE) + 1);
            ComPtr<StressCallback> pCallback = StressCallback::Create(kinds[turn % 4], mark, run.pLedger);
            if (pCallback) run.pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown());
        }
        ++run.rebinds;
    }
    // Serves the messages already posted to this thread before it ends.
    PumpMessages();
    CoUninitialize();
}

// The key mostly says the run's mode, in its different spellings, and now
// and then the other mode for one write.
void ToggleLoop(StressRun& run)
{
    for (UINT32 tick = 1; !run.bStop; ++tick)
    {
        // In same-thread mode the writes go 1, 7, 1, 7 and tick 25 writes 0; otherwise they are 0,
        // with a 1 at tick 25.
        UINT32 value = run.bCallInSameThread ? (tick % 2 ? 1 : 7) : 0;
        if (tick % 25 == 0) value = run.bCallInSameThread ? 0 : 1;
        run.pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, value);
        ++run.toggles;
        Sleep(kToggleEveryMs);
    }
}

// Saves and loads the settings as the application does (automation) or, on
// a transform without it, as a host does with the store's own blob.
void SettingsLoop(StressRun& run)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::vector<UINT8> blob;
    while (!run.bStop)
    {
        if (run.pAutomation)
        {
            if (SUCCEEDED(run.pAutomation->SaveAttributes())) ++run.saves;
            if (SUCCEEDED(run.pAutomation->LoadAttributes())) ++run.loads;
            double seconds = 0;
            LONG frames = 0;
            if (SUCCEEDED(run.pAutomation->get_CurrentPosition(&seconds))
                && SUCCEEDED(run.pAutomation->get_CurrentFramePosition(&frames)))
                ++run.positionReads;
        }
        else
        {
            UINT32 cb = 0;
            // The size is asked anew each round, since the other threads keep changing the store.
            if (SUCCEEDED(MFGetAttributesAsBlobSize(run.pStore, &cb)))
            {
                blob.resize(cb);
                if (SUCCEEDED(MFGetAttributesAsBlob(run.pStore, blob.data(), cb))) ++run.saves;
                if (SUCCEEDED(MFInitAttributesFromBlob(run.pStore, blob.data(), cb))) ++run.loads;
            }
        }
        Sleep(kSettingsEveryMs);
    }
    CoUninitialize();
}

// Sorts one output frame: frame n as made or as a callback left it, or the
// last kept frame repeated; anything else is corrupted.
void CheckOutput(const BYTE* pFrame, DWORD cb, UINT32 n, const FrameLedger& ledger, StreamFigures* pFigures)
{
    ++pFigures->out;
    const FramePattern::Reading reading = FramePattern::Read(pFrame, cb);
    const FrameLedger::Answer answer = ledger.Recorded(n);
    switch (reading.content)
    {
    case FramePattern::Content::Unmarked:
        // No callback saw it.
        if (reading.number != n || answer != FrameLedger::None) ++pFigures->corrupted;
        return;
    case FramePattern::Content::Marked:
        // A mark on frame n itself is right only if its callback kept it; a dropped frame must not
        // come out.
        if (reading.number == n)
        {
            if (answer != FrameLedger::Kept) ++pFigures->corrupted;
            return;
        }
        // A repeat must show an earlier frame that was itself kept. At n = 17 a marked frame 16
        // passes if 17 is recorded as Repeated and 16 as Kept.
        if (reading.number > n || answer != FrameLedger::Repeated || ledger.Recorded(reading.number) != FrameLedger::Kept)
            ++pFigures->corrupted;
        else
            ++pFigures->repeated;
        return;
    case FramePattern::Content::Zeros:
        // Nothing kept yet since the type was set.
        if (answer != FrameLedger::Repeated) ++pFigures->corrupted;
        else ++pFigures->repeated;
        return;
    default:
        ++pFigures->corrupted;
    }
}

// The same sample carries every frame, so pixels, length and times are all written anew. Frame 1
// starts at 333333, not 0.
HRESULT FillInput(IMFSample* pSample, DWORD cb, UINT32 n)
{
    ComPtr<IMFMediaBuffer> pBuffer;
    HRESULT hr = pSample->GetBufferByIndex(0, pBuffer.put());
    if (FAILED(hr)) return hr;
    CBufferLock lock(pBuffer.Get());
    if (FAILED(hr = lock.Lock())) return hr;
    FramePattern::Fill(lock.Data(), cb, n);
    pBuffer->SetCurrentLength(cb);
    pSample->SetSampleTime(static_cast<LONGLONG>(n) * kFrameDuration);
    return pSample->SetSampleDuration(kFrameDuration);
}

void CheckOutputSample(IMFSample* pSample, DWORD cb, UINT32 n, const FrameLedger& ledger, StreamFigures* pFigures)
{
    ComPtr<IMFMediaBuffer> pBuffer;
    if (FAILED(pSample->GetBufferByIndex(0, pBuffer.put()))) { ++pFigures->errors; return; }
    CBufferLock lock(pBuffer.Get());
    if (FAILED(lock.Lock())) { ++pFigures->errors; return; }
    // CheckOutput is not reached with a wrong length, so the frame is counted as output here too.
    if (lock.CurrentLength() != cb) { ++pFigures->out; ++pFigures->corrupted; return; }
    CheckOutput(lock.Data(), cb, n, ledger, pFigures);
}

// Each frame goes in and is asked for at once, so n names both the input and the output expected
// from it. A failed step counts an error and the run goes on with the next number.
void StreamFrames(IMFTransform* pTransform, const StreamOptions& options, const FrameLedger& ledger,
                  StreamFigures* pFigures)
{
    const DWORD cb = DibImageSize(MFVideoFormat_RGB32, options.width, options.height);
    ComPtr<IMFSample> pIn = MakeEmptySample(cb);
    ComPtr<IMFSample> pOut = MakeEmptySample(cb);
    if (!pIn || !pOut) { ++pFigures->errors; return; }

    for (UINT32 n = 1; n <= options.cFrames; ++n)
    {
        if (FAILED(FillInput(pIn.Get(), cb, n))) { ++pFigures->errors; continue; }
        // The stall covers the two transform calls alone; filling and checking stay outside it.
        const double start = StressNowMs();
        HRESULT hr = pTransform->ProcessInput(0, pIn.Get(), 0);
        if (FAILED(hr)) { ++pFigures->errors; continue; }
        ++pFigures->framesIn;
        MFT_OUTPUT_DATA_BUFFER buffer = {};
        buffer.pSample = pOut.Get();
        DWORD dwStatus = 0;
        hr = pTransform->ProcessOutput(0, 1, &buffer, &dwStatus);
        if (buffer.pEvents) buffer.pEvents->Release();
        const double stall = StressNowMs() - start;
        if (stall > pFigures->longestStallMs) pFigures->longestStallMs = stall;

        if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT)
        {
            // No output is proper for a frame the callback dropped; without that answer in the
            // ledger the frame counts as skipped.
            if (ledger.Recorded(n) == FrameLedger::Dropped) ++pFigures->dropped;
            else ++pFigures->skipped;
        }
        else if (hr == S_OK) CheckOutputSample(pOut.Get(), cb, n, ledger, pFigures);
        else ++pFigures->errors;
    }
}
}

HRESULT RunStreamStress(const ComponentDll& dll, const StreamOptions& options, StreamFigures* pFigures)
{
    *pFigures = StreamFigures();
    // Outlives every callback object, which the transform and store hold.
    FrameLedger ledger(options.cFrames);
    ComPtr<IMFTransform> pTransform;
    HRESULT hr = dll.CreateTransform(pTransform.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, options.width, options.height).Get(), 0)))
        return hr;
    if (FAILED(hr = pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, options.width, options.height).Get(), 0)))
        return hr;
    ComPtr<IMFAttributes> pStore;
    if (FAILED(hr = pTransform->GetAttributes(pStore.put()))) return hr;
    ComPtr<IQxFVCallback> pAutomation;
    // A failure is no error here: the pointer stays null, SettingsLoop turns to the store's blob
    // and positionReads is reported as -1.
    pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(pAutomation.put()));
    // Set before the threads start, so the first frame already finds the run's mode.
    pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, options.bCallInSameThread ? 1 : 0);

    StressRun run;
    run.pStore = pStore.Get();
    run.pAutomation = pAutomation.Get();
    run.pLedger = &ledger;
    run.bCallInSameThread = options.bCallInSameThread;
    {
        std::thread binders[] = { std::thread([&] { BinderLoop(run, 0); }), std::thread([&] { BinderLoop(run, 2); }) };
        std::thread toggler([&] { ToggleLoop(run); });
        std::thread settings([&] { SettingsLoop(run); });
        StreamFrames(pTransform.Get(), options, ledger, pFigures);
        // The helpers use run and the ledger by reference, so they must be joined before either
        // goes away; after the joins the counts are final.
        run.bStop = true;
        for (std::thread& binder : binders) binder.join();
        toggler.join();
        settings.join();
    }
    pFigures->rebinds = run.rebinds;
    pFigures->toggles = run.toggles;
    pFigures->saves = run.saves;
    pFigures->loads = run.loads;
    pFigures->positionReads = pAutomation ? run.positionReads.load() : -1;
    return S_OK;
}
