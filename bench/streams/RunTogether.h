#pragma once
// N jobs at once, each on a thread of its own, as the streams of a
// multi-camera application run: released together once every thread is up,
// timed from the release to the end of the last one.

#include <functional>

// Runs job(k) for k = 0 .. cJobs - 1 on cJobs threads; the microseconds from
// their common start to the end of the last one, or a negative time when a
// thread could not be made.
double RunTogether(int cJobs, const std::function<void(int)>& job);
