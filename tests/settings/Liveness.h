#pragma once
// A deadlock would hang the whole test program until ctest gives up; end it
// at once with a message instead.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <utility>

template <class T>
void RequireFinishes(std::future<T>& done, const char* what)
{
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
    std::fprintf(stderr, "%s did not finish: deadlock\n", what);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

// For a state another thread reaches on its own time: a machine under load
// may take long, but never forever.
template <class Predicate>
void RequireSoon(Predicate reached, const char* what)
{
    const DWORD dwStart = GetTickCount();
    while (!reached())
    {
        if (GetTickCount() - dwStart >= 10000)
        {
            std::fprintf(stderr, "%s never happened: deadlock\n", what);
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
        Sleep(5);
    }
}
