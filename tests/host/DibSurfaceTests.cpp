// Drawing lands in the right memory row for either row order and never
// outside the picture.
#include "picture/DibSurface.h"
#include "picture/FramePainter.h"
#include "mf/DibLayout.h"

#include <gtest/gtest.h>

#include <vector>

TEST(DibSurface, TopRowIsFirstInMemoryOnlyWhenTopDown)
{
    CDibPalette palette;
    for (UINT32 bitCount : { 8u, 16u, 24u, 32u })
        for (bool bTopDown : { false, true })
        {
            SCOPED_TRACE(testing::Message() << bitCount << " bits, top-down " << bTopDown);
            const UINT32 width = 7, height = 3;
            // Rows are padded to 4 bytes, so 7 pixels at 24 bits take 24 bytes, not 21.
            const size_t cbRow = static_cast<size_t>(DibRowBytes(bitCount, width));
            // Starts at zero, so a nonzero byte marks a place that was written.
            std::vector<BYTE> pixels(cbRow * height, 0);
            CDibSurface surface;
            ASSERT_EQ(S_OK, surface.Attach(pixels.data(), pixels.size(), width, height, bitCount, bTopDown, &palette));
            // White gives nonzero colour bytes in the direct-colour depths; at 8 bits the check
            // relies on white having a palette index other than 0.
            surface.PutPixel(0, 0, surface.Encode(255, 255, 255));

            // Bottom-up at 24 bits, the top row starts at 2 * 24 = 48, so exactly bytes 48 to 50
            // must be nonzero.
            const size_t topRow = bTopDown ? 0 : (height - 1) * cbRow;
            for (size_t i = 0; i < pixels.size(); ++i)
            {
                bool bFirstPixel = i >= topRow && i < topRow + bitCount / 8;
                // The unused byte of a 32-bit pixel stays 0.
                bool bSpare = bitCount == 32 && i == topRow + 3;
                EXPECT_EQ(bFirstPixel && !bSpare, pixels[i] != 0) << "byte " << i;
            }
        }
}

TEST(DibSurface, RefusesABufferSmallerThanThePicture)
{
    CDibPalette palette;
    // 15 bytes a row are padded to 16, so four rows need 64 bytes.
    std::vector<BYTE> pixels(static_cast<size_t>(DibImageBytes(24, 5, 4)));
    CDibSurface surface;
    // The first call is one byte short. The next two pass the full size, so the 12-bit depth and
    // the missing palette of an 8-bit picture are refused on their own account.
    EXPECT_EQ(E_INVALIDARG, surface.Attach(pixels.data(), pixels.size() - 1, 5, 4, 24, false, &palette));
    EXPECT_EQ(E_INVALIDARG, surface.Attach(pixels.data(), pixels.size(), 5, 4, 12, false, &palette));
    EXPECT_EQ(E_INVALIDARG, surface.Attach(pixels.data(), pixels.size(), 5, 4, 8, false, nullptr));
    // A refused Attach must not leave the surface usable.
    EXPECT_FALSE(surface.IsValid());
}

TEST(FramePainter, StaysInsideEvenTinyAndOddPictures)
{
    CDibPalette palette;
    const BYTE kGuard = 0xA5;
    struct Size { UINT32 width, height; } sizes[] = { { 1, 1 }, { 3, 2 }, { 13, 7 }, { 161, 97 } };
    for (UINT32 bitCount : { 8u, 16u, 24u, 32u })
        for (const Size& size : sizes)
        {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << "x" << bitCount);
            const size_t cbImage = static_cast<size_t>(DibImageBytes(bitCount, size.width, size.height));
            // The 64 extra bytes are a guard zone. Attach is told only cbImage, so the painter has
            // no claim to them.
            std::vector<BYTE> pixels(cbImage + 64, kGuard);
            CDibSurface surface;
            ASSERT_EQ(S_OK, surface.Attach(pixels.data(), cbImage, size.width, size.height, bitCount, false, &palette));
            CFramePainter::Paint(123456, surface);
            // A change in the guard zone means a write past the last row; ASSERT stops at the
            // first such byte instead of reporting up to 64.
            for (size_t i = cbImage; i < pixels.size(); ++i) ASSERT_EQ(kGuard, pixels[i]) << "byte " << i;
        }
}
