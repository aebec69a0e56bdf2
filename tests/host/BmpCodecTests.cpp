// BMP files in and out of the host: every depth and row order survives a
// round trip, and a damaged file is refused with a reason, never read past.
#include "picture/BmpCodec.h"
#include "picture/TestPattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// Writes the low byte first, as BMP fields are stored. The file must already reach offset + 4,
// since the index is not checked.
void PutU32(std::vector<BYTE>& file, size_t offset, UINT32 value)
{
    for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. The pattern number
// and size are fixed, so two calls with the same arguments give files that can be compared.
std::vector<BYTE> EncodedPattern(UINT32 bitCount, bool bTopDown)
{
    CDibImage image;
    EXPECT_EQ(S_OK, image.Create(13, 5, bitCount, bTopDown));
    CDibSurface surface = image.Surface();
    CTestPattern::Render(3, surface);
    std::vector<BYTE> file;
    CBmpCodec::Encode(image, &file);
    return file;
}
}

TEST(BmpCodec, RoundTripKeepsPixelsRowOrderAndPalette)
{
    // A width of 13 needs padding in three of the depths: rows of 13, 26 and 39 bytes grow to 16,
    // 28 and 40, while 52 bytes at 32 bits already fit.
    for (UINT32 bitCount : { 8u, 16u, 24u, 32u })
        for (bool bTopDown : { false, true })
        {
            SCOPED_TRACE(testing::Message() << bitCount << " bits, top-down " << bTopDown);
            CDibImage original;
            ASSERT_EQ(S_OK, original.Create(13, 5, bitCount, bTopDown));
            CDibSurface surface = original.Surface();
            CTestPattern::Render(7, surface);
            std::vector<BYTE> file;
            CBmpCodec::Encode(original, &file);

            CDibImage decoded;
            std::string why;
            ASSERT_EQ(S_OK, CBmpCodec::Decode(file.data(), file.size(), &decoded, &why)) << why;
            EXPECT_EQ(13u, decoded.Width());
            EXPECT_EQ(5u, decoded.Height());
            EXPECT_EQ(bitCount, decoded.BitCount());
            EXPECT_EQ(bTopDown, decoded.IsTopDown());
            // Rows of 13 pixels are padded to a multiple of 4 bytes.
            EXPECT_EQ(0u, decoded.RowBytes() % 4);
            // Must hold before the comparison below, which reads this many bytes from both images.
            ASSERT_EQ(original.ImageBytes(), decoded.ImageBytes());
            EXPECT_EQ(0, std::memcmp(original.Data(), decoded.Data(), original.ImageBytes()));
            EXPECT_EQ(0, std::memcmp(original.Palette().Entries(), decoded.Palette().Entries(),
                                     4 * CDibPalette::kSize));
        }
}

TEST(BmpCodec, RefusesDamagedFilesWithAReason)
{
    struct Case
    {
        const char* pszName;
        UINT32 bitCount;
        // Changes a valid file in place, so the refusal can be traced to the named damage.
        std::function<void(std::vector<BYTE>&)> damage;
    };
    // Offsets count from the start of the file: 14 bytes of file header, then a 40-byte info
    // header, so 54 is the first byte after both. Cutting an 8-bit file to 54 + 100 leaves room
    // for just 25 four-byte colours. In the huge size, 0x80000001 is a negative height, and the
    // picture's byte count is far beyond 32 bits.
    const Case cases[] = {
        { "empty", 8, [](std::vector<BYTE>& f) { f.clear(); } },
        { "header cut", 8, [](std::vector<BYTE>& f) { f.resize(30); } },
        { "no signature", 8, [](std::vector<BYTE>& f) { f[0] = 'X'; } },
        { "OS/2 header", 8, [](std::vector<BYTE>& f) { PutU32(f, 14, 12); } },
        { "header past the end", 8, [](std::vector<BYTE>& f) { PutU32(f, 14, 0x7FFFFFF0); } },
        { "RLE8", 8, [](std::vector<BYTE>& f) { PutU32(f, 30, BI_RLE8); } },
        { "4 bits", 8, [](std::vector<BYTE>& f) { f[28] = 4; } },
        { "no width", 8, [](std::vector<BYTE>& f) { PutU32(f, 18, 0); } },
        { "huge size", 32, [](std::vector<BYTE>& f) { PutU32(f, 18, 0x7FFFFFFF); PutU32(f, 22, 0x80000001); } },
        { "pixels past the end", 8, [](std::vector<BYTE>& f) { PutU32(f, 10, 0xFFFFFFF0); } },
        { "pixels cut", 24, [](std::vector<BYTE>& f) { f.resize(f.size() - 1); } },
        { "colour table too long", 8, [](std::vector<BYTE>& f) { PutU32(f, 46, 257); } },
        { "colour table past the end", 8, [](std::vector<BYTE>& f) { f.resize(54 + 100); } },
        { "two planes", 8, [](std::vector<BYTE>& f) { f[26] = 2; } },
        { "5-6-5 bit fields", 16, [](std::vector<BYTE>& f) {
              // The masks overwrite the 12 bytes after the headers and the file keeps its length,
              // so the table is present and readable. Green has six bits here (0x07E0), and that
              // layout is what must be refused.
              PutU32(f, 30, BI_BITFIELDS);
              PutU32(f, 54, 0xF800);
              PutU32(f, 58, 0x07E0);
              PutU32(f, 62, 0x001F);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Encoded anew for each case, because the damage alters it.
        std::vector<BYTE> file = EncodedPattern(c.bitCount, false);
        c.damage(file);
        // An exact-size copy lets a read past the end show up under a checker.
        std::vector<BYTE> exact(file);
        CDibImage image;
        std::string why;
        // EXPECT rather than ASSERT lets the remaining cases run after a failure.
        EXPECT_TRUE(FAILED(CBmpCodec::Decode(exact.data(), exact.size(), &image, &why)));
        EXPECT_FALSE(why.empty());
    }
}

TEST(BmpCodec, AcceptsBitFieldsThatDescribeTheRgbLayout)
{
    std::vector<BYTE> file = EncodedPattern(32, true);
    // Same pixels, described by masks: the table of masks moves the pixels by 12 bytes.
    PutU32(file, 30, BI_BITFIELDS);
    // Read low byte first, these are 0x00FF0000 for red, 0x0000FF00 for green and 0x000000FF for
    // blue, the usual order of a 32-bit pixel.
    const BYTE masks[12] = { 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0 };
    file.insert(file.begin() + 54, masks, masks + 12);
    // The insertion moved the pixels from 54 to 66, so the header's pixel offset has to follow.
    PutU32(file, 10, 54 + 12);

    CDibImage image;
    std::string why;
    ASSERT_EQ(S_OK, CBmpCodec::Decode(file.data(), file.size(), &image, &why)) << why;
    std::vector<BYTE> plain = EncodedPattern(32, true);
    // The plain file has no masks, so its pixels start at 54. Both sides hold 13 * 4 * 5 = 260
    // bytes.
    EXPECT_EQ(0, std::memcmp(plain.data() + 54, image.Data(), image.ImageBytes()));
}
