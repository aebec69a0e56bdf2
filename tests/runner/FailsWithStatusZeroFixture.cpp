// Fails one of its two tests and still ends with status 0, as a program does
// whose status Wine lost: the runner must fail it by its test summary.
#include "FixtureRuns.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(RunnerFixture, Passes)
{
    CountThisRun();
}

TEST(RunnerFixture, FailsWhileTheProgramEndsWithStatusZero)
{
    FAIL() << "a failure that the exit status does not show";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (RUN_ALL_TESTS() != 0) std::puts("fixture: a test failed; ending with status 0 all the same");
    return 0;
}
