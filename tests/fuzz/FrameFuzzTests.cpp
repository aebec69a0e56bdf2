// Frame descriptions against buffer sizes: the flip is told a width, height
// and bit count and the bytes it may touch, in a buffer that ends at an
// inaccessible page. It either refuses or reverses the rows within the bytes.
#include "fuzz/FuzzRun.h"
#include "fuzz/GuardedBuffer.h"
#include "callback/FlipVertical.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const UINT32 kWidths[] = { 0, 1, 3, 5, 17, 640, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu };
const INT32 kHeights[] = { 0, 1, 2, 3, -1, -3, 480, 0x7FFFFFFF, -0x7FFFFFFF - 1, -480 };
const UINT32 kBitCounts[] = { 0, 1, 4, 8, 16, 24, 32, 48, 255, 0xFFFFFFFFu };

UINT64 RowBytes(UINT32 bits, UINT32 width) { return ((static_cast<UINT64>(bits) * width + 31) >> 3) & ~3ull; }

TEST(FrameFuzz, FlipStaysInsideItsBuffer)
{
    int cFlipped = 0, cRefused = 0;
    const int cCases = FuzzRun::Cases("FrameFuzz", 9000, 3000, [&](std::mt19937& random, uint32_t seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const UINT32 width =
            FuzzRun::Between(random, 0, 2) ? FuzzRun::Between(random, 0, 64) : FuzzRun::OneOf(random, kWidths);
        const INT32 height = FuzzRun::Between(random, 0, 2) ? static_cast<INT32>(FuzzRun::Between(random, 0, 64)) - 32
                                                            : FuzzRun::OneOf(random, kHeights);
        const UINT32 bits = FuzzRun::OneOf(random, kBitCounts);
        const UINT64 rows = static_cast<UINT64>(height < 0 ? -static_cast<INT64>(height) : height);
        const UINT64 cbImage = RowBytes(bits, width) * rows;
        // Often exactly the image, else any size up to 64 KB.
        DWORD cb = cbImage <= 65536 && FuzzRun::Between(random, 0, 1) ? static_cast<DWORD>(cbImage)
                                                                      : FuzzRun::Between(random, 0, 65536);
        if (cb == 0) cb = FuzzRun::Between(random, 0, 1);

        ComPtr<GuardedBuffer> pBuffer = GuardedBuffer::Create(cb ? cb : 1);
        ASSERT_TRUE(pBuffer);
        BYTE* pImage = pBuffer->Data();
        for (DWORD i = 0; i < cb; ++i) pImage[i] = static_cast<BYTE>(i * 13 + seed);
        const std::vector<BYTE> before(pImage, pImage + cb);

        const HRESULT hr = FlipVertical(width, height, bits, pImage, cb);
        if (FAILED(hr))
        {
            ++cRefused;
            EXPECT_EQ(before, std::vector<BYTE>(pImage, pImage + cb));
            return;
        }
        ++cFlipped;
        ASSERT_LE(cbImage, cb);
        const size_t cbRow = static_cast<size_t>(RowBytes(bits, width));
        const size_t cRows = cbRow ? static_cast<size_t>(cbImage / cbRow) : 0;
        for (size_t row = 0; row < cRows; ++row)
            ASSERT_EQ(0, std::memcmp(pImage + row * cbRow, before.data() + (cRows - 1 - row) * cbRow, cbRow)) << row;
        EXPECT_EQ(0, std::memcmp(pImage + cbImage, before.data() + cbImage, cb - static_cast<size_t>(cbImage)));
    });
    std::printf("frame descriptions: %d cases, %d flipped, %d refused\n", cCases, cFlipped, cRefused);
}
}
