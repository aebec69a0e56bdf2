/*
 * Reads the last count from the file, adds one and writes it back; a missing or unreadable count
 * is taken as 0.
 */
#include "FixtureRuns.h"

#include <cstdio>
#include <cstdlib>

int CountThisRun()
{
    const char* pszFile = std::getenv("QX_FIXTURE_RUNS");
    if (!pszFile) return 0;
    int cRuns = 0;
    if (std::FILE* pIn = std::fopen(pszFile, "r"))
    {
        if (std::fscanf(pIn, "%d", &cRuns) != 1) cRuns = 0;
        std::fclose(pIn);
    }
    ++cRuns;
    std::FILE* pOut = std::fopen(pszFile, "wb");
    if (!pOut) return 0;
    std::fprintf(pOut, "%d\n", cRuns);
    std::fclose(pOut);
    return cRuns;
}
