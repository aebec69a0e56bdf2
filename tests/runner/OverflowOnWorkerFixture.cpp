// Overflows the stack of a worker thread. Wine may end just that thread, and
// then the program goes on, passes and exits with status 0: the runner must
// fail the run from Wine's own line about the overflow, and never run it again.
#include "FixtureRuns.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace
{
volatile int g_depthLimit = -1;  // never reached

int Descend(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == g_depthLimit) return frame[0];
    return Descend(depth + 1) + frame[0];
}

DWORD WINAPI Overflow(void*)
{
    return static_cast<DWORD>(Descend(0));
}
}

TEST(RunnerFixture, OverflowsTheStackOfAWorkerThread)
{
    CountThisRun();
    HANDLE hWorker = CreateThread(nullptr, 0, &Overflow, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, hWorker);
    WaitForSingleObject(hWorker, INFINITE);
    CloseHandle(hWorker);
}
