// Points the stack pointer of a worker thread at nothing and faults: Wine's
// fault handler cannot build the exception on that stack, and the Wine
// process dies of SIGSEGV without a Windows exception. A fault signal can so
// be the program's own doing: the runner must fail it at once and never run
// it again.
#include "FixtureRuns.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace
{
DWORD WINAPI BreakTheStack(void*)
{
#ifdef _WIN64
    asm volatile("mov $0x10, %%rsp\n\tmovl $0, (%%rsp)" ::: "memory");
#else
    asm volatile("mov $0x10, %%esp\n\tmovl $0, (%%esp)" ::: "memory");
#endif
    return 0;
}
}

TEST(RunnerFixture, BreaksTheStackPointerOfAWorkerThread)
{
    CountThisRun();
    HANDLE hWorker = CreateThread(nullptr, 0, &BreakTheStack, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, hWorker);
    WaitForSingleObject(hWorker, INFINITE);
    CloseHandle(hWorker);
}
