// streams: many transforms in one process at once, as a multi-camera
// application runs them: on their own streaming threads against as many
// hand-made floors (StreamingThreadBench.cpp), and handing their frames to
// one owning thread (OwningThreadBench.cpp).
#include "Benchmark.h"
#include "BenchMedia.h"
#include "BenchOwnerThread.h"
#include "StreamsParts.h"

#include <cstdio>

namespace
{
void Run()
{
    {
        BenchOwnerThread owner;
        RunStreamingThreads(g_BenchSizes[2], owner);
    }
    RunOwningThread(g_HandOffSize);
    RunOwningThread(g_BenchSizes[2]);
}

BenchmarkRegistrar s_registrar("streams", &Run);
}
