/*
 * Runs a test body once per seed and keeps the running case's name and seed in two globals, where
 * a vectored exception handler finds them if the body faults. Both are set before the body is
 * called and the name is cleared after it, so a fault outside a case prints nothing.
 */
#include "fuzz/FuzzRun.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const char* volatile g_pszCase = nullptr;
volatile uint32_t g_seed = 0;

// First chance, before the test framework turns the fault into a failure.
LONG CALLBACK ReportFault(EXCEPTION_POINTERS* pInfo)
{
    const DWORD code = pInfo->ExceptionRecord->ExceptionCode;
    if (g_pszCase && (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_STACK_OVERFLOW
                      || code == EXCEPTION_INT_DIVIDE_BY_ZERO || code == EXCEPTION_ILLEGAL_INSTRUCTION))
    {
        std::fprintf(stderr, "\n%s: fault 0x%08lX at seed %lu (replay with QX_FUZZ_SEED=%lu)\n", g_pszCase,
                     static_cast<unsigned long>(code), static_cast<unsigned long>(g_seed),
                     static_cast<unsigned long>(g_seed));
        std::fflush(stderr);
    }
    // The handler only adds its line of output; the search goes on, so the fault still reaches
    // whoever would have handled it.
    return EXCEPTION_CONTINUE_SEARCH;
}

int EnvironmentNumber(const char* pszName, int nDefault)
{
    const char* pszValue = std::getenv(pszName);
    // Unset or empty gives the default; text that is no number reads as 0, which as a case count
    // runs nothing.
    return pszValue && *pszValue ? std::atoi(pszValue) : nDefault;
}
}

int FuzzRun::Cases(const char* pszName, uint32_t firstSeed, int cDefaultCases,
                    const std::function<void(std::mt19937& random, uint32_t seed)>& runCase)
{
    PVOID hHandler = AddVectoredExceptionHandler(1, &ReportFault);
    const char* pszReplay = std::getenv("QX_FUZZ_SEED");
    const int cCases = EnvironmentNumber("QX_FUZZ_CASES", cDefaultCases);
    int cRun = 0;
    for (int i = 0; i < cCases; ++i)
    {
        // A replay uses its seed on the first pass and then leaves the loop.
        const uint32_t seed = pszReplay && *pszReplay ? static_cast<uint32_t>(std::strtoul(pszReplay, nullptr, 10))
                                                      : firstSeed + static_cast<uint32_t>(i);
        g_seed = seed;
        g_pszCase = pszName;
        std::mt19937 random(seed);
        runCase(random, seed);
        g_pszCase = nullptr;
        ++cRun;
        if (pszReplay && *pszReplay) break;
    }
    if (hHandler) RemoveVectoredExceptionHandler(hHandler);
    return cRun;
}

uint32_t FuzzRun::Between(std::mt19937& random, uint32_t low, uint32_t high)
{
    return std::uniform_int_distribution<uint32_t>(low, high)(random);
}
