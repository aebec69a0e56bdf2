/*
 * Asks the system once for its list of processor caches and keeps the size of the largest single
 * data or unified cache at the highest level listed; a failed query is kept as 0 as well.
 */
#include "platform/ProcessorCache.h"

#include <memory>
#include <new>

namespace
{
SIZE_T QueryLastLevelCache()
{
    DWORD cb = 0;
    // This call is meant to fail: it only reports the buffer size needed.
    GetLogicalProcessorInformation(nullptr, &cb);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || cb == 0) return 0;

    const DWORD count = cb / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION);
    std::unique_ptr<SYSTEM_LOGICAL_PROCESSOR_INFORMATION[]> info(
        new (std::nothrow) SYSTEM_LOGICAL_PROCESSOR_INFORMATION[count]);
    if (!info || !GetLogicalProcessorInformation(info.get(), &cb)) return 0;

    BYTE level = 0;
    SIZE_T size = 0;
    for (DWORD i = 0; i < cb / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION); ++i)
    {
        if (info[i].Relationship != RelationCache) continue;
        const CACHE_DESCRIPTOR& cache = info[i].Cache;
        if (cache.Type == CacheInstruction || cache.Level < level) continue;
        // A higher level restarts the maximum, and sizes are not added up: a 1 MB L2 followed by
        // L3 entries of 16 MB and 32 MB gives 32 MB.
        if (cache.Level > level) size = 0;
        level = cache.Level;
        if (cache.Size > size) size = cache.Size;
    }
    return size;
}
}

SIZE_T LastLevelCacheBytes()
{
    static const SIZE_T s_cb = QueryLastLevelCache();
    return s_cb;
}
