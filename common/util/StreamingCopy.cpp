/*
 * Copies memory with SSE2 stores that bypass the cache, or with memcpy where the build or the
 * processor lacks them. StreamingCopy sends the bytes up to a 16-byte boundary through memcpy and
 * hands the rest to StreamAligned. It does not fence: such stores are weakly ordered, so
 * StreamingFence has to follow the copies before another thread is told that the data is ready.
 */
#include "util/StreamingCopy.h"

#include <cstdint>
#include <cstring>
#include <windows.h>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define QX_STREAMING_STORES 1
// Allows SSE2 in the marked functions alone, so they may run only after StreamingCopyAvailable has
// said yes.
#define QX_SSE2 __attribute__((target("sse2")))
#endif

bool StreamingCopyAvailable()
{
#ifdef QX_STREAMING_STORES
    static const bool s_bAvailable = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
    return s_bAvailable;
#else
    return false;
#endif
}

#ifdef QX_STREAMING_STORES
namespace
{
QX_SSE2 void StreamAligned(BYTE* pDestination, const BYTE* pSource, size_t cb)
{
    // Four 16-byte stores per step fill a 64-byte write-combining line.
    for (; cb >= 64; cb -= 64, pSource += 64, pDestination += 64)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(pDestination), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(pDestination + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(pDestination + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(pDestination + 48), d);
    }
    for (; cb >= 16; cb -= 16, pSource += 16, pDestination += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(pDestination),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource)));
    if (cb) std::memcpy(pDestination, pSource, cb);
}
}
#endif

void StreamingCopy(void* pDestination, const void* pSource, size_t cb)
{
    BYTE* pTo = static_cast<BYTE*>(pDestination);
    const BYTE* pFrom = static_cast<const BYTE*>(pSource);
#ifdef QX_STREAMING_STORES
    if (StreamingCopyAvailable())
    {
        // The stores need a 16-byte aligned destination: the bytes before it go the plain way.
        const size_t cbHead = (16 - (reinterpret_cast<uintptr_t>(pTo) & 15)) & 15;
        // A copy that ends before the boundary stops here; otherwise cb - cbHead below would wrap
        // around.
        if (cb <= cbHead)
        {
            std::memcpy(pTo, pFrom, cb);
            return;
        }
        std::memcpy(pTo, pFrom, cbHead);
        // For 100 bytes to an address whose last hex digit is 5, the head is 11 bytes; of the
        // other 89, 64 and then 16 are streamed and 9 copied plainly.
        StreamAligned(pTo + cbHead, pFrom + cbHead, cb - cbHead);
        return;
    }
#endif
    std::memcpy(pTo, pFrom, cb);
}

#ifdef QX_STREAMING_STORES
QX_SSE2 static void Fence()
{
    _mm_sfence();
}
#endif

void StreamingFence()
{
#ifdef QX_STREAMING_STORES
    if (StreamingCopyAvailable()) Fence();
#endif
}
