#pragma once
// The number of handles this process has open. GetProcessHandleCount answers
// 0 under Wine, and reading the system's handle table instead crashes Wine 8's
// server when another process of the prefix is starting (docs/reference.md,
// Platform faults): each handle value is asked about on its own.

#include <windows.h>

LONG ProcessHandleCount();
