#pragma once
// Copies with non-temporal stores: the destination bypasses the caches, so a
// large copy whose destination is not read again soon leaves the caches to
// the data that is.

#include <cstddef>

// Whether the processor has the stores (SSE2); without them StreamingCopy
// is a plain copy.
bool StreamingCopyAvailable();

// Copies cb bytes. The stores are weakly ordered: call StreamingFence once
// after the last copy, before anyone else may read the destination.
void StreamingCopy(void* pDestination, const void* pSource, size_t cb);
void StreamingFence();
