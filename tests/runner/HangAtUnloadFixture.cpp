// Passes its test and prints its summary; its process then never ends: a DLL
// it loaded waits for good in DLL_PROCESS_DETACH. The runner must fail it.
#include "FixtureRuns.h"

#include <gtest/gtest.h>
#include <windows.h>

TEST(RunnerFixture, HangsInProcessDetachAfterItsSummary)
{
    CountThisRun();
    // Never freed: the DLL's detach runs inside ExitProcess.
    ASSERT_NE(nullptr, LoadLibraryA("runner_detach_hang.dll"));
}
