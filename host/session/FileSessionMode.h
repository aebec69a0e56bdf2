#pragma once
// mfhost --session --input FILE: a video file, opened by the platform's
// source resolver, through the transform in the Media Session.

#include "HostOptions.h"

// Returns the process exit code, as RunSessionMode does.
int RunFileSessionMode(const CHostOptions& options);
