#pragma once
// A benchmark group registers itself from its own file; main runs them in
// the order of their names and each prints its rows.

#include <functional>
#include <vector>

struct BenchmarkGroup
{
    const char* name;
    void (*run)();
};

std::vector<BenchmarkGroup>& BenchmarkGroups();

struct BenchmarkRegistrar
{
    BenchmarkRegistrar(const char* name, void (*run)()) { BenchmarkGroups().push_back({ name, run }); }
};

// Median of the samples (which it sorts) and a given percentile.
double Median(std::vector<double>& samples);
double Percentile(std::vector<double>& samples, double fraction);

// Microseconds from the high-resolution counter.
double NowMicroseconds();
