#pragma once
// A test program's last word on a Windows exception that nothing handled, on
// any thread, at exit too: one line on the error output with the exception's
// code, its address and the module that holds the address, then the process
// ends with kCrashExitStatus. The test runner (scripts/wine-run.sh) knows the
// line and the status, and never runs such a program once more.

#include <windows.h>

namespace CrashReport
{
// Also in scripts/wine-run.sh. Below 128, so that no shell takes it for a signal.
const UINT kCrashExitStatus = 97;

// Process-wide; first thing in main.
void Install();
}
