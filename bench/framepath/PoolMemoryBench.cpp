// What provided samples keep in memory as the number downstream holds at once
// changes: 4K frames over a flip, so that each is copied into a buffer of the
// transform's own pool, held 8 at once, then 2 at a time, then none, then the
// stream ends. The memory is the process's committed private memory above
// what it was before the first frame (a frame's buffer is a virtual
// allocation of its own), and the frames of the steady part are timed.
#include "FramePathParts.h"

#include "BenchMedia.h"
#include "Benchmark.h"
#include "QxFVCallback.h"

#include <cstdio>
#include <deque>

namespace
{
SIZE_T CommittedPrivateBytes()
{
    SIZE_T cb = 0;
    MEMORY_BASIC_INFORMATION info = {};
    for (const BYTE* p = nullptr; VirtualQuery(p, &info, sizeof(info)) == sizeof(info);
         p = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize)
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) cb += info.RegionSize;
    return cb;
}

// Downstream as a queue that holds the latest frames it was given.
class HeldFrames
{
public:
    HeldFrames(IMFTransform* pTransform, IMFSample* pInput) : m_pTransform(pTransform), m_pInput(pInput) {}

    // One frame, with cHeld frames held once it is out; its microseconds.
    double Frame(size_t cHeld)
    {
        while (!m_held.empty() && m_held.size() >= cHeld) m_held.pop_front();
        MFT_OUTPUT_DATA_BUFFER buffer = {};
        DWORD status = 0;
        const double start = NowMicroseconds();
        HRESULT hr = m_pTransform->ProcessInput(0, m_pInput, 0);
        if (SUCCEEDED(hr)) hr = m_pTransform->ProcessOutput(0, 1, &buffer, &status);
        const double elapsed = NowMicroseconds() - start;
        if (buffer.pEvents) buffer.pEvents->Release();
        if (FAILED(hr) || !buffer.pSample) ++m_failures;
        ComPtr<IMFSample> pOut;
        pOut.Attach(buffer.pSample);
        if (pOut) m_held.push_back(pOut);
        return elapsed;
    }
    void LetGoOfAll() { m_held.clear(); }
    int Failures() const { return m_failures; }

private:
    IMFTransform* m_pTransform;
    IMFSample* m_pInput;
    std::deque<ComPtr<IMFSample>> m_held;
    int m_failures = 0;
};
}

void RunPoolMemory()
{
    const FrameSize& size = g_BenchSizes[3];
    DWORD cbFrame = 0;
    ComPtr<IMFTransform> pTransform = MakeBenchTransform(size, &cbFrame, true);
    ComPtr<IMFAttributes> pStore;
    if (!pTransform || FAILED(pTransform->GetAttributes(pStore.put()))) return;
    pStore->SetUINT32(VDCALBK_ATTR_PROVIDESAMPLES, 1);
    ComPtr<IMFSample> pInput = MakeBenchSample(cbFrame);
    HeldFrames downstream(pTransform.Get(), pInput.Get());

    std::printf("provided samples held downstream: %s over a flip (%lu bytes a frame), the memory of the\n"
                "process above that before the first frame\n",
                size.label, static_cast<unsigned long>(cbFrame));
    std::printf("  %-48s %9s %8s\n", "after", "MB", "frames");
    const SIZE_T cbStart = CommittedPrivateBytes();
    auto row = [&](const char* what) {
        const double cb = static_cast<double>(CommittedPrivateBytes()) - static_cast<double>(cbStart);
        std::printf("  %-48s %9.1f %8.1f\n", what, cb / (1024 * 1024), cb / cbFrame);
    };
    for (int n = 0; n < 8; ++n) downstream.Frame(8);
    row("8 frames, all held");
    downstream.LetGoOfAll();
    row("downstream lets go of them");
    double steady = 0;
    const int kSteadyFrames = 100, kTimedFrames = 40;
    for (int n = 0; n < kSteadyFrames; ++n)
    {
        const double us = downstream.Frame(2);
        if (n >= kSteadyFrames - kTimedFrames) steady += us;
    }
    row("100 frames, 2 held at a time");
    downstream.LetGoOfAll();
    row("downstream lets go of them");
    pTransform->ProcessMessage(MFT_MESSAGE_NOTIFY_END_OF_STREAM, 0);
    row("MFT_MESSAGE_NOTIFY_END_OF_STREAM");
    std::printf("  the last %d frames of the 2 held at a time: %.1f us a frame\n", kTimedFrames, steady / kTimedFrames);
    if (downstream.Failures()) std::printf("  (%d frames failed)\n", downstream.Failures());
    std::printf("\n");
}
