// Waits, in every odd run, to be ended by a signal from outside (as when the
// Wine process dies under the program); passes in every even run. The
// runner must run it once more, count that, and fail a second such death in
// the same run.
#include "FixtureRuns.h"

#include <gtest/gtest.h>
#include <windows.h>

TEST(RunnerFixture, IsKilledByASignalInOneRunOfTwo)
{
    if (CountThisRun() % 2 == 0) return;
    Sleep(60000);
    FAIL() << "no signal came";
}
