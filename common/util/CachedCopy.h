#pragma once
// Copies whose destination stays in the caches, done the fastest way the
// processor has: its own string move (rep movsb) where it reports that move
// as fast (ERMS), else the C library's memcpy. Measured (qxbench framepath,
// copy routine): a frame's copy takes a quarter to a half less time than
// Wine's memcpy, but a destination larger than the caches is then read back
// slower (CFrameCopy uses it for frames that fit in them).

#include <cstddef>

// Whether the processor reports fast string moves.
bool FastStringMoveAvailable();

// Copies cb bytes; the blocks do not overlap.
void CachedCopy(void* pDestination, const void* pSource, size_t cb);
