#pragma once
// The runner's fixtures count their runs in the file that QX_FIXTURE_RUNS
// names, so that the runner's check sees how often a fixture was run.

// Counts this run and returns its number, 1 for the first; 0 without the file.
int CountThisRun();
