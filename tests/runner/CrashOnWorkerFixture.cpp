// Divides by zero on a worker thread in every other run: a race that a test
// meets once in two runs. The runner must fail the first run, never run it
// again.
#include "FixtureRuns.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace
{
volatile int g_divisor = 0;

DWORD WINAPI Divide(void*)
{
    return static_cast<DWORD>(100 / g_divisor);
}
}

TEST(RunnerFixture, DividesByZeroOnAWorkerThreadInOneRunOfTwo)
{
    if (CountThisRun() % 2 == 0) return;
    HANDLE hWorker = CreateThread(nullptr, 0, &Divide, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, hWorker);
    WaitForSingleObject(hWorker, INFINITE);
    CloseHandle(hWorker);
}
