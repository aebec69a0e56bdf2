#pragma once
// mfhost --session: the frames go through the platform's own pipeline, a
// Media Session with the host's media source, the transform as a topology
// node and the sample grabber sink.

#include "HostOptions.h"

// The process exit code, as for the direct mode.
int RunSessionMode(const CHostOptions& options);
