// Many streams handing their frames to one owning thread, as a multi-camera
// application's user-interface thread takes every stream's callback: N
// transforms bound on that thread (the callback called in it), each fed on a
// streaming thread of its own. The goal is N times one stream's frames per
// second until the owner's core is full; the owner's share of its core is
// its processor time over the round's.
#include "StreamsParts.h"

#include "BenchStream.h"
#include "Benchmark.h"
#include "BenchOwnerThread.h"
#include "RunTogether.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
const int kStreamCounts[] = { 1, 2, 4, 8, 16 };
const int kRounds = 3;
// The owner counts as full from this share of its core on.
const double kFullShare = 0.90;

struct RoundFigures
{
    double rate = 0;   // frames out per second, all streams
    double share = 0;  // of the owner's core
    bool operator<(const RoundFigures& other) const { return rate < other.rate; }
};
}

void RunOwningThread(const FrameSize& size)
{
    const FramePathMode* pMode = FindFramePathMode("owning thread keep");
    if (!pMode) return;
    BenchOwnerThread owner;
    const int cFrames = IterationsFor(RowBytes(size) * size.height);
    std::printf("owning thread: N streams at once handing their frames to one owning thread (%s, keep), each on\n"
                "its own streaming thread; frames out per second of all streams together, the median of %d rounds\n"
                "of %d frames a stream; owner busy: its processor time over the round's\n",
                size.label, kRounds, cFrames);
    std::printf("  %7s %10s %16s %7s %11s %8s\n", "streams", "fps", "N x one stream", "ratio", "owner busy",
                "skipped");
    double oneStream = 0;
    int cFullFrom = 0;
    double maxShare = 0;
    for (const int cStreams : kStreamCounts)
    {
        std::vector<std::unique_ptr<BenchStream>> streams;
        for (int k = 0; k < cStreams; ++k)
        {
            streams.push_back(std::make_unique<BenchStream>());
            if (!streams.back()->Make(size, *pMode, owner))
            {
                std::printf("  %7d (a stream could not be made)\n", cStreams);
                return;
            }
            streams.back()->RunFrames(4);
        }
        std::vector<RoundFigures> rounds;
        int cSkipped = 0, cFailed = 0;
        for (int round = 0; round < kRounds; ++round)
        {
            for (const auto& pStream : streams) pStream->ResetCounts();
            const double busyBefore = owner.BusyMicroseconds();
            const double t = RunTogether(cStreams, [&](int k) { streams[k]->RunFrames(cFrames); });
            const double busy = owner.BusyMicroseconds() - busyBefore;
            int cDelivered = 0;
            for (const auto& pStream : streams)
            {
                cDelivered += pStream->Delivered();
                cSkipped += pStream->Skipped();
                cFailed += pStream->Failed();
            }
            if (t > 0) rounds.push_back({ cDelivered * 1e6 / t, busy / t });
        }
        if (rounds.empty()) return;
        std::sort(rounds.begin(), rounds.end());
        const RoundFigures& row = rounds[rounds.size() / 2];
        if (cStreams == 1) oneStream = row.rate;
        const double goal = oneStream * cStreams;
        std::printf("  %7d %10.0f %16.0f %7.2f %10.0f%% %8d\n", cStreams, row.rate, goal, goal > 0 ? row.rate / goal : 0.0,
                    row.share * 100, cSkipped);
        if (cFailed) std::printf("  (%d frames failed)\n", cFailed);
        if (!cFullFrom && row.share >= kFullShare) cFullFrom = cStreams;
        if (row.share > maxShare) maxShare = row.share;
        std::fflush(stdout);
    }
    if (cFullFrom) std::printf("  the owner's core is full (%.0f%% or more) from %d streams on\n", kFullShare * 100, cFullFrom);
    else std::printf("  the owner's core is not full up to %d streams (at most %.0f%%)\n",
                     kStreamCounts[sizeof(kStreamCounts) / sizeof(kStreamCounts[0]) - 1], maxShare * 100);
    std::printf("\n");
}
