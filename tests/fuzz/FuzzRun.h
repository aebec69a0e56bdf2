#pragma once
// Fixed seeds, one per case: the same run finds the same fault. Bounded by
// default; QX_FUZZ_CASES runs more (or fewer), QX_FUZZ_SEED replays one case.
// A case that faults prints its seed before the test program reports it.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <random>

class FuzzRun
{
public:
    // Runs cDefaultCases cases (or what the environment asks), seeds
    // firstSeed, firstSeed + 1, ...; each case gets a generator of its seed.
    // Returns the number of cases run.
    static int Cases(const char* pszName, uint32_t firstSeed, int cDefaultCases,
                      const std::function<void(std::mt19937& random, uint32_t seed)>& runCase);

    // A value in [low, high].
    static uint32_t Between(std::mt19937& random, uint32_t low, uint32_t high);
    // One of the values, chosen evenly.
    template <typename T, size_t N>
    static T OneOf(std::mt19937& random, const T (&values)[N])
    {
        return values[Between(random, 0, N - 1)];
    }
};
