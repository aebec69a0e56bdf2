// qxbench [group...]: runs every benchmark group, or the ones named.
#include "Benchmark.h"
#include "Module.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mfapi.h>
#include <objbase.h>
#include <windows.h>

// A static inside the function is built on first use, so registrars in other files can add groups
// before main, in whatever order their files are initialised.
std::vector<BenchmarkGroup>& BenchmarkGroups()
{
    static std::vector<BenchmarkGroup> s_groups;
    return s_groups;
}

// Picks the nearest rank without interpolating: for 4 samples and 0.5 the index is 1.5 + 0.5 = 2,
// the upper of the two middle values. No samples give 0, and the caller's vector stays sorted.
double Percentile(std::vector<double>& samples, double fraction)
{
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    size_t index = static_cast<size_t>(fraction * (samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

double Median(std::vector<double>& samples)
{
    return Percentile(samples, 0.5);
}

double NowMicroseconds()
{
    static LARGE_INTEGER s_frequency = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1e6 / static_cast<double>(s_frequency.QuadPart);
}

int main(int argc, char** argv)
{
    // Set before any group runs, because the owner thread registers its window class under this
    // handle.
    g_hModule = GetModuleHandleA(nullptr);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET);

    std::vector<BenchmarkGroup> groups = BenchmarkGroups();
    std::sort(groups.begin(), groups.end(),
              [](const BenchmarkGroup& a, const BenchmarkGroup& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const BenchmarkGroup& group : groups)
    {
        // No arguments select every group; a name that matches no group selects nothing and prints
        // nothing.
        bool bSelected = argc < 2;
        for (int i = 1; i < argc; ++i) bSelected = bSelected || std::strcmp(argv[i], group.name) == 0;
        if (!bSelected) continue;
        std::printf("== %s\n", group.name);
        group.run();
        std::printf("\n");
        std::fflush(stdout);
    }

    MFShutdown();
    CoUninitialize();
    return 0;
}
