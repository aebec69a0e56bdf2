#pragma once
// How long a call took, in milliseconds of the steady clock: for tests that
// check a wait lasted at least its bound.

#include <chrono>

template <class F>
double TimeMs(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
