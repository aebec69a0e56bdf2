// Passes its test, prints its summary, then writes through a null pointer as
// its static objects go: a crash at exit, which the runner must fail.
#include "FixtureRuns.h"

#include <gtest/gtest.h>

namespace
{
int* volatile g_pGone = nullptr;

struct WritesAtExit
{
    ~WritesAtExit() { *g_pGone = 1; }
} g_writesAtExit;
}

TEST(RunnerFixture, CrashesAtExitAfterItsSummary)
{
    CountThisRun();
}
