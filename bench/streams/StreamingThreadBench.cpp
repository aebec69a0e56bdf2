// Many streams at once on their streaming threads: N transforms, each on a
// thread of its own, keeping every frame (the callback called on the frame's
// own thread), against N hand-made floors of the same two copies at once.
// What the transforms share (the module's state, the platform's) shows as
// aggregate frames per second falling behind the floors' as N grows.
#include "StreamsParts.h"

#include "BenchStream.h"
#include "Benchmark.h"
#include "BenchOwnerThread.h"
#include "RunTogether.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
const int kStreamCounts[] = { 1, 2, 4, 8 };
const int kRounds = 11;
const int kFramesPerRound = 150;
const double kGoal = 0.90;

// Frames per second of all streams together, or a negative figure.
double AggregateRate(int cStreams, int cFrames, double microseconds)
{
    return microseconds > 0 ? cStreams * cFrames * 1e6 / microseconds : -1.0;
}
}

void RunStreamingThreads(const FrameSize& size, BenchOwnerThread& owner)
{
    const FramePathMode* pKeep = FindFramePathMode("keep");
    if (!pKeep) return;
    std::printf("streaming threads: N transforms at once, each on its own thread (%s, keep, the callback on the\n"
                "frame's thread), against N hand-made floors at once (2 copies each); frames per second of all\n"
                "streams together, the median of %d rounds of %d frames a stream, transforms and floors by turns\n",
                size.label, kRounds, kFramesPerRound);
    std::printf("  %7s %15s %12s %7s %6s %17s %14s\n", "streams", "transforms fps", "floors fps", "ratio", "goal",
                "fps per transform", "fps per floor");
    for (const int cStreams : kStreamCounts)
    {
        std::vector<std::unique_ptr<BenchStream>> streams;
        if (!MakeStreams(cStreams, size, *pKeep, owner, &streams)) return;
        for (const auto& pStream : streams) pStream->RunFloor(4);
        std::vector<double> transforms, floors;
        for (int round = 0; round < kRounds; ++round)
        {
            // Which goes first in a round takes turns.
            double rates[2] = {};
            for (int turn = 0; turn < 2; ++turn)
            {
                const bool bFloors = (turn == 0) == (round % 2 == 0);
                const double t = RunTogether(cStreams, [&](int k) {
                    if (bFloors) streams[k]->RunFloor(kFramesPerRound);
                    else streams[k]->RunFrames(kFramesPerRound);
                });
                rates[bFloors ? 1 : 0] = AggregateRate(cStreams, kFramesPerRound, t);
            }
            transforms.push_back(rates[0]);
            floors.push_back(rates[1]);
        }
        int cFailed = 0;
        for (const auto& pStream : streams) cFailed += pStream->Failed() + pStream->Skipped();
        const double tr = Median(transforms), fl = Median(floors);
        std::printf("  %7d %15.0f %12.0f %7.2f %6.2f %17.0f %14.0f\n", cStreams, tr, fl, fl > 0 ? tr / fl : 0.0, kGoal,
                    tr / cStreams, fl / cStreams);
        if (cFailed) std::printf("  (%d frames failed or were skipped)\n", cFailed);
        std::fflush(stdout);
    }
    std::printf("\n");
}
