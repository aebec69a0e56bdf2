#include "util/CachedCopy.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define QX_STRING_MOVE 1
#endif

bool FastStringMoveAvailable()
{
#ifdef QX_STRING_MOVE
    static const bool s_bAvailable = [] {
        const unsigned int kEnhancedMoveBit = 1u << 9;  // leaf 7, EBX: enhanced rep movsb/stosb
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
        return (ebx & kEnhancedMoveBit) != 0;
    }();
    return s_bAvailable;
#else
    return false;
#endif
}

void CachedCopy(void* pDestination, const void* pSource, size_t cb)
{
#ifdef QX_STRING_MOVE
    if (FastStringMoveAvailable())
    {
        // The direction flag is clear at every call, as the ABI requires.
        asm volatile("rep movsb" : "+D"(pDestination), "+S"(pSource), "+c"(cb) : : "memory");
        return;
    }
#endif
    std::memcpy(pDestination, pSource, cb);
}
