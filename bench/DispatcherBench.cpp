// dispatcher: a frame handed to the owning thread (no-op callback, frames from
// this thread, the owner pumping) against a bare PostMessage-and-event round
// trip between the same two threads in the same run, and a frame skipped by a
// busy dispatcher.
#include "Benchmark.h"
#include "BenchOwnerThread.h"
#include "NoOpCallback.h"
#include "Module.h"
#include "QxFVCallback.h"
#include "callback/CTransformPS.h"
#include "util/BufferLock.h"
#include "util/ComPtr.h"

#include <cstdio>
#include <mfapi.h>
#include <new>
#include <vector>

namespace
{
const int kRounds = 20;
const int kPerRound = 500;
const int kSkips = 20000;

void PrintRow(const char* name, std::vector<double>& samples)
{
    const double median = Median(samples);
    const double p99 = Percentile(samples, 0.99);
    std::printf("  %-44s median %8.2f us   p99 %8.2f us\n", name, median, p99);
}

void Run()
{
    ComPtr<IMFSample> pSample;
    ComPtr<IMFMediaBuffer> pBuffer;
    const DWORD cbFrame = 320 * 240 * 4;
    if (FAILED(MFCreateSample(pSample.put())) || FAILED(MFCreateMemoryBuffer(cbFrame, pBuffer.put())))
    {
        std::printf("  no sample\n");
        return;
    }
    pBuffer->SetCurrentLength(cbFrame);
    pSample->AddBuffer(pBuffer.Get());
    // Locked for the run, as the transform holds its working buffer.
    CBufferLock bufferLock(pBuffer.Get());
    if (FAILED(bufferLock.Lock()))
    {
        std::printf("  no frame\n");
        return;
    }
    ReceiveProcCall call;
    call.pSample = pSample.Get();
    call.pData = bufferLock.Data();
    call.lWidth = 320;
    call.lHeight = 240;
    call.lBitCount = 32;
    call.lSize = static_cast<LONG>(cbFrame);

    // The dispatcher is made on the owner, which becomes its owning thread.
    BenchOwnerThread owner;
    CTransformPS* pPS = nullptr;
    owner.Run([&] {
        pPS = new (std::nothrow) CTransformPS(g_hModule);
        NoOpCallback* pCallback = new (std::nothrow) NoOpCallback();
        if (pPS) pPS->SetCallbacks(pCallback, nullptr);
        if (pCallback) pCallback->Release();
    });
    if (!pPS || !pPS->WindowForTesting())
    {
        std::printf("  no dispatcher window\n");
        if (pPS) owner.Run([&] { pPS->Release(); });
        return;
    }
    pPS->SetCallInSameThread(TRUE);

    auto roundTrip = [&] { owner.RoundTrip(); };
    HRESULT hrFailed = S_OK;
    auto frame = [&] {
        const HRESULT hr = pPS->CallReceiveProc(call).hr;
        if (hr != S_OK) hrFailed = hr;
    };

    for (int i = 0; i < kPerRound; ++i) { roundTrip(); frame(); }  // warm-up

    // Alternating rounds, so both see the same machine.
    std::vector<double> bare, handOff;
    for (int round = 0; round < kRounds; ++round)
    {
        for (int i = 0; i < kPerRound; ++i)
        {
            const double t0 = NowMicroseconds();
            roundTrip();
            bare.push_back(NowMicroseconds() - t0);
        }
        for (int i = 0; i < kPerRound; ++i)
        {
            const double t0 = NowMicroseconds();
            frame();
            handOff.push_back(NowMicroseconds() - t0);
        }
    }
    const double bareMedian = Median(bare);
    const double handOffMedian = Median(handOff);
    PrintRow("PostMessage + event round trip (baseline)", bare);
    PrintRow("CallReceiveProc, handed to the owner", handOff);
    std::printf("  %-44s %.2f (target <= 1.20)%s\n", "median ratio", handOffMedian / bareMedian,
                hrFailed == S_OK ? "" : "   (some frames were skipped)");

    // Busy: the owner stops pumping, one frame waits out its 500 ms, then
    // every frame is skipped at once.
    HANDLE hUnblock = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    owner.Post([hUnblock] { WaitForSingleObject(hUnblock, INFINITE); });
    frame();
    std::vector<double> skipped;
    skipped.reserve(kSkips);
    const double tBatch = NowMicroseconds();
    for (int i = 0; i < kSkips; ++i)
    {
        const double t0 = NowMicroseconds();
        pPS->CallReceiveProc(call);
        skipped.push_back(NowMicroseconds() - t0);
    }
    const double batchMean = (NowMicroseconds() - tBatch) / kSkips;
    PrintRow("CallReceiveProc, busy dispatcher (skipped)", skipped);
    std::printf("  %-44s %8.3f us (target < 5 us)\n", "skipped frame, mean with timing", batchMean);

    SetEvent(hUnblock);
    owner.Run([&] { pPS->Release(); });
    CloseHandle(hUnblock);
}

BenchmarkRegistrar s_registrar("dispatcher", &Run);
}
