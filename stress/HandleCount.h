#pragma once
// The number of handles this process has open. GetProcessHandleCount answers
// 0 under Wine, so the count comes from the system's handle table.

#include <windows.h>

// -1 when the system does not tell.
LONG ProcessHandleCount();
