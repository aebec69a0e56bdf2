#pragma once
// A deadlock would hang the whole test program until ctest gives up; end it
// at once with a message instead.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <future>

template <class T>
void RequireFinishes(std::future<T>& done, const char* what)
{
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
    std::fprintf(stderr, "%s did not finish: deadlock\n", what);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}
