#pragma once
// The size of the processor's last-level cache, as the system reports it.

#include <windows.h>

// Bytes of the largest data or unified cache level; 0 when the system does not say.
SIZE_T LastLevelCacheBytes();
