// dispatcher: a frame handed to the owning thread (no-op callback, frames from
// this thread, the owner pumping) against a bare PostMessage-and-event round
// trip between the same two threads in the same run, and a frame skipped by a
// busy dispatcher.
#include "Benchmark.h"
#include "Module.h"
#include "QxFVCallback.h"
#include "callback/CTransformPS.h"
#include "util/ComPtr.h"

#include <cstdio>
#include <mfapi.h>
#include <new>
#include <vector>

namespace
{
const UINT WM_BENCH_PING = WM_APP + 10;   // to the ping window: set the pong event
const UINT WM_BENCH_BLOCK = WM_APP + 11;  // to the owner thread: stop pumping until released
const char kPingClass[] = "QxBench dispatcher ping";
const int kRounds = 20;
const int kPerRound = 500;
const int kSkips = 20000;

class NoOpCallback : public IQxVUserCallback
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IQxVUserCallback) return E_NOINTERFACE;
        *ppv = static_cast<IQxVUserCallback*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG cRef = InterlockedDecrement(&m_cRef);
        if (cRef == 0) delete this;
        return static_cast<ULONG>(cRef);
    }
    STDMETHODIMP ReceiveProc(LONG, LONG, LONG, LONG, LONG, LONG) override { return S_OK; }

private:
    virtual ~NoOpCallback() = default;
    volatile LONG m_cRef = 1;
};

struct Owner
{
    HANDLE hReady = nullptr;
    HANDLE hPong = nullptr;     // auto-reset
    HANDLE hUnblock = nullptr;  // manual-reset
    HWND hPing = nullptr;
    CTransformPS* pPS = nullptr;
};

HANDLE g_hPong = nullptr;

LRESULT CALLBACK PingWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_BENCH_PING) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    SetEvent(g_hPong);
    return 0;
}

DWORD WINAPI OwnerProc(void* pContext)
{
    Owner* pOwner = static_cast<Owner*>(pContext);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &PingWndProc;
    wc.hInstance = g_hModule;
    wc.lpszClassName = kPingClass;
    RegisterClassA(&wc);
    pOwner->hPing = CreateWindowExA(0, kPingClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, g_hModule, nullptr);
    pOwner->pPS = new (std::nothrow) CTransformPS(g_hModule);
    if (pOwner->pPS)
    {
        NoOpCallback* pCallback = new (std::nothrow) NoOpCallback();
        pOwner->pPS->SetCallbacks(pCallback, nullptr);
        if (pCallback) pCallback->Release();
    }
    SetEvent(pOwner->hReady);

    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
    {
        if (!msg.hwnd && msg.message == WM_BENCH_BLOCK)
        {
            WaitForSingleObject(pOwner->hUnblock, INFINITE);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (pOwner->pPS) pOwner->pPS->Release();
    DestroyWindow(pOwner->hPing);
    UnregisterClassA(kPingClass, g_hModule);
    return 0;
}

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
    if (FAILED(MFCreateSample(&pSample)) || FAILED(MFCreateMemoryBuffer(cbFrame, &pBuffer)))
    {
        std::printf("  no sample\n");
        return;
    }
    pBuffer->SetCurrentLength(cbFrame);
    pSample->AddBuffer(pBuffer.Get());

    Owner owner;
    owner.hReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    owner.hPong = g_hPong = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    owner.hUnblock = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD dwOwnerId = 0;
    HANDLE hThread = CreateThread(nullptr, 0, &OwnerProc, &owner, 0, &dwOwnerId);
    WaitForSingleObject(owner.hReady, INFINITE);
    CTransformPS* pPS = owner.pPS;
    if (!pPS || !pPS->Window() || !owner.hPing)
    {
        std::printf("  no dispatcher window\n");
        PostThreadMessageA(dwOwnerId, WM_QUIT, 0, 0);
        WaitForSingleObject(hThread, INFINITE);
        return;
    }
    pPS->SetCallInSameThread(TRUE);

    auto roundTrip = [&] {
        PostMessageA(owner.hPing, WM_BENCH_PING, 0, 0);
        WaitForSingleObject(owner.hPong, INFINITE);
    };
    HRESULT hrFailed = S_OK;
    auto frame = [&] {
        const HRESULT hr = pPS->CallReceiveProc(pSample.Get(), 320, 240, 32, cbFrame, 0);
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
    PostThreadMessageA(dwOwnerId, WM_BENCH_BLOCK, 0, 0);
    frame();
    std::vector<double> skipped;
    skipped.reserve(kSkips);
    const double tBatch = NowMicroseconds();
    for (int i = 0; i < kSkips; ++i)
    {
        const double t0 = NowMicroseconds();
        pPS->CallReceiveProc(pSample.Get(), 320, 240, 32, cbFrame, 0);
        skipped.push_back(NowMicroseconds() - t0);
    }
    const double batchMean = (NowMicroseconds() - tBatch) / kSkips;
    PrintRow("CallReceiveProc, busy dispatcher (skipped)", skipped);
    std::printf("  %-44s %8.3f us (target < 5 us)\n", "skipped frame, mean with timing", batchMean);

    SetEvent(owner.hUnblock);
    PostThreadMessageA(dwOwnerId, WM_QUIT, 0, 0);
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    CloseHandle(owner.hReady);
    CloseHandle(owner.hPong);
    CloseHandle(owner.hUnblock);
    g_hPong = nullptr;
}

BenchmarkRegistrar s_registrar("dispatcher", &Run);
}
