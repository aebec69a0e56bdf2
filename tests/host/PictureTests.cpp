// The pictures the host makes for people: pixel reads in every depth, the
// contact sheet's tiles and marks, what each input frame is labelled, PNG
// files read back through the imaging component, and the progress line.
#include "picture/ContactSheet.h"
#include "picture/DibConvert.h"
#include "picture/FrameFates.h"
#include "picture/PngCodec.h"
#include "ProgressLine.h"
#include "picture/TestPattern.h"

#include "util/ComPtr.h"

#include "QxFVCallback.h"

#include <gtest/gtest.h>
#include <wincodec.h>

#include <string>
#include <vector>

namespace
{
struct Rgb
{
    BYTE r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb PixelAt(const CDibImage& image, int x, int y)
{
    // Surface() needs a non-const image. The cast is harmless here because the surface is only
    // read from.
    CDibImage& writable = const_cast<CDibImage&>(image);
    Rgb c{};
    writable.Surface().ReadRgb(x, y, &c.r, &c.g, &c.b);
    return c;
}

// Reads a PNG file back as 24-bit BGR rows, top row first.
HRESULT ReadPng(const std::string& path, UINT32* pWidth, UINT32* pHeight, std::vector<BYTE>* pPixels)
{
    ComPtr<IWICImagingFactory> pFactory;
    // COM must already be initialised on the calling thread.
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(pFactory.put()));
    if (FAILED(hr)) return hr;
    std::wstring widePath(path.begin(), path.end());
    ComPtr<IWICBitmapDecoder> pDecoder;
    if (FAILED(hr = pFactory->CreateDecoderFromFilename(widePath.c_str(), nullptr, GENERIC_READ,
                                                        WICDecodeMetadataCacheOnDemand, pDecoder.put())))
        return hr;
    ComPtr<IWICBitmapFrameDecode> pFrame;
    if (FAILED(hr = pDecoder->GetFrame(0, pFrame.put()))) return hr;
    ComPtr<IWICFormatConverter> pConverter;
    if (FAILED(hr = pFactory->CreateFormatConverter(pConverter.put()))) return hr;
    // Converts whatever pixel format the file has, so callers compare one layout for all depths.
    if (FAILED(hr = pConverter->Initialize(pFrame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr,
                                           0.0, WICBitmapPaletteTypeCustom)))
        return hr;
    if (FAILED(hr = pConverter->GetSize(pWidth, pHeight))) return hr;
    // Rows are packed without padding, so pixel (x, y) starts at (y * width + x) * 3. The widening
    // comes before the multiplication, which keeps the product from wrapping at 32 bits.
    pPixels->assign(static_cast<size_t>(*pWidth) * *pHeight * 3, 0);
    return pConverter->CopyPixels(nullptr, *pWidth * 3, static_cast<UINT>(pPixels->size()), pPixels->data());
}

std::string TempPath(const char* pszName)
{
    char folder[MAX_PATH] = "";
    // The returned folder ends in a backslash, so the name can be appended directly. If the call
    // fails, the folder stays empty and the name is relative.
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + pszName;
}
}

// The 16-bit expectations follow from keeping the top five bits and refilling the low three from
// the top of those five. For 200: 200 >> 3 is 25, and 25 * 8 + (25 >> 2) = 206; 12 gives 8 and 77
// gives 74. White keeps all its bits because 31 refills to 255.
TEST(DibSurface, ReadsBackTheColoursItWrites)
{
    // 5-bit channels lose their low bits, 8-bit frames come from the palette.
    struct Case { const char* pszName; UINT32 bitCount; Rgb written; Rgb expected; } cases[] = {
        { "32 bits", 32, { 12, 200, 77 }, { 12, 200, 77 } },
        { "24 bits", 24, { 12, 200, 77 }, { 12, 200, 77 } },
        { "16 bits, white stays white", 16, { 255, 255, 255 }, { 255, 255, 255 } },
        { "16 bits, low bits lost", 16, { 12, 200, 77 }, { 8, 206, 74 } },
        { "8 bits, nearest palette colour", 8, { 255, 0, 0 }, { 255, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        for (bool bTopDown : { false, true })
        {
            CDibImage image;
            ASSERT_EQ(S_OK, image.Create(5, 3, c.bitCount, bTopDown));
            CDibSurface surface = image.Surface();
            // (4, 2) is the last pixel of a 5x3 picture, so x = 5 below is one step outside. Pixel
            // (0, 0) shows that the write did not land elsewhere and that a new image starts
            // black.
            surface.PutPixel(4, 2, surface.Encode(c.written.r, c.written.g, c.written.b));
            EXPECT_TRUE(PixelAt(image, 4, 2) == c.expected);
            EXPECT_TRUE(PixelAt(image, 0, 0) == (Rgb{ 0, 0, 0 }));
            EXPECT_TRUE(PixelAt(image, 5, 2) == (Rgb{ 0, 0, 0 })) << "outside the picture reads black";
        }
    }
}

// Outputs and answers are separate lists that must be walked together. With outputs yes, no, yes,
// yes and answers K, D, R, K, frame 0 takes K, frame 1 has no output and is dropped, frame 2
// passes over D and takes R, and frame 3 takes the last K.
TEST(FrameFates, LabelsEachInputFrameFromItsOutputAndTheAnswers)
{
    const LONG K = VDCALBK_ERR_OK, D = VDCALBK_ERR_DROP, R = VDCALBK_ERR_DELIVERLASTFRAME;
    using F = FrameFate;
    struct Case
    {
        const char* pszName;
        std::vector<bool> hasOutput;
        std::vector<LONG> answers;
        bool bCallback;
        std::vector<FrameFate> expected;
    } cases[] = {
        { "no callback: what came out passed", { true, false, true }, {}, false, { F::Passed, F::Dropped, F::Passed } },
        { "drops are skipped when matching outputs to answers", { true, false, true, true }, { K, D, R, K }, true,
          { F::Kept, F::Dropped, F::Repeated, F::Kept } },
        { "a frame skipped without a call takes no answer", { true, false, true }, { K, R }, true,
          { F::Kept, F::Dropped, F::Repeated } },
        { "a failure code keeps the frame as it came out", { true }, { E_FAIL }, true, { F::Kept } },
        { "outputs beyond the answers count as kept", { true, true }, { R }, true, { F::Repeated, F::Kept } },
        { "nothing came out", { false, false }, { D, D }, true, { F::Dropped, F::Dropped } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Without a callback the answers are a null pointer, not an empty list: null labels an
        // output Passed, while a list that has run out labels it Kept.
        EXPECT_EQ(c.expected, CFrameFates::Resolve(c.hasOutput, c.bCallback ? &c.answers : nullptr));
    }
}

TEST(ContactSheet, TilesEveryNthFrameWithItsMark)
{
    // 8 frames of 40x30, every 3rd: frames 1, 4, 7 (numbered from 1) on one row.
    CContactSheet sheet;
    sheet.Begin(8, 3, 40, 30);
    // Indexes count from 0 here. Frame 7 is the last one but no multiple of 3, so it gets no tile.
    EXPECT_TRUE(sheet.Wants(0) && sheet.Wants(3) && sheet.Wants(6));
    EXPECT_FALSE(sheet.Wants(1) || sheet.Wants(7));

    CDibImage green;
    ASSERT_EQ(S_OK, green.Create(40, 30, 32, false));
    CDibSurface surface = green.Surface();
    surface.FillRect(0, 0, 40, 30, surface.Encode(0, 255, 0));
    ASSERT_EQ(S_OK, sheet.AddPicture(0, green));
    ASSERT_EQ(S_OK, sheet.AddPicture(3, green));
    ASSERT_EQ(S_OK, sheet.AddPicture(1, green)) << "a frame that is not on the sheet is ignored";

    // Holds one fate for each of the 8 input frames, not one per tile; entries 3 and 6 are the
    // second and third tiles. Frame 6 never got a picture, as a dropped frame has none.
    std::vector<FrameFate> fates(8, FrameFate::Kept);
    fates[3] = FrameFate::Repeated;
    fates[6] = FrameFate::Dropped;
    CDibImage rendered;
    ASSERT_EQ(S_OK, sheet.Render(fates, &rendered));
    // The sheet has its own format, whatever the depth and row order of the pictures added to it.
    EXPECT_EQ(24u, rendered.BitCount());
    EXPECT_TRUE(rendered.IsTopDown());

    // Tiles start after a 6-pixel gap; the picture is 40x30, the label band below it.
    const int tileWidth = static_cast<int>(rendered.Width() - 6) / 3 - 6;
    // The sheet is one gap plus three times a tile and its gap, and the width above is solved from
    // that. For tiles 40 wide the sheet is 144 wide, and the tiles start at 6, 52 and 98.
    auto tileLeft = [&](int tile) { return 6 + tile * (tileWidth + 6); };
    EXPECT_TRUE(PixelAt(rendered, tileLeft(0) + 20, 6 + 15) == (Rgb{ 0, 255, 0 })) << "kept: the picture";
    EXPECT_TRUE(PixelAt(rendered, tileLeft(1) + 20, 6 + 15) == (Rgb{ 0, 255, 0 })) << "repeated: the picture";
    EXPECT_TRUE(PixelAt(rendered, tileLeft(1) + 1, 6 + 15) == (Rgb{ 190, 140, 0 })) << "repeated: an amber frame";
    // The probe at (20, 3) is near the top middle, clear of both strokes of the cross; (20, 15) on
    // the next line is the centre, where they meet.
    EXPECT_TRUE(PixelAt(rendered, tileLeft(2) + 20, 6 + 3) == (Rgb{ 70, 70, 70 })) << "dropped: no picture";
    EXPECT_TRUE(PixelAt(rendered, tileLeft(2) + 20, 6 + 15) == (Rgb{ 160, 30, 30 })) << "dropped: a red cross";
    // The picture ends 30 rows below the gap, so this row lies just inside the label band.
    EXPECT_TRUE(PixelAt(rendered, tileLeft(0) + 1, 6 + 30 + 1) == (Rgb{ 40, 110, 40 })) << "kept: a green label";
    EXPECT_TRUE(PixelAt(rendered, tileLeft(2) + 1, 6 + 30 + 1) == (Rgb{ 160, 30, 30 })) << "dropped: a red label";
}

TEST(ContactSheet, ChoosesTheIntervalForAtMostSixtyTiles)
{
    struct Case { UINT32 frames; UINT32 every; } cases[] = { { 1, 1 }, { 60, 1 }, { 61, 2 }, { 1000, 17 } };
    for (const auto& c : cases)
    {
        CContactSheet sheet;
        // An interval of 0 asks the sheet to choose: frames / 60, rounded up. For 1000 frames, 16
        // would make 63 tiles, so it takes 17, which makes 59.
        sheet.Begin(c.frames, 0, 320, 240);
        EXPECT_EQ(c.every, sheet.Every()) << c.frames << " frames";
    }
}

TEST(PngCodec, FilesReadBackWithTheirPixelsInEveryDepthAndRowOrder)
{
    // The result is kept because it decides whether the call at the end must be balanced.
    HRESULT hrInit = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (UINT32 bitCount : { 8u, 16u, 24u, 32u })
        for (bool bTopDown : { false, true })
        {
            SCOPED_TRACE(testing::Message() << bitCount << " bits, top-down " << bTopDown);
            CDibImage image;
            ASSERT_EQ(S_OK, image.Create(13, 7, bitCount, bTopDown));
            CDibSurface surface = image.Surface();
            CTestPattern::Render(5, surface);
            const std::string path = TempPath("qx-png-test.png");
            std::string why;
            ASSERT_EQ(S_OK, CPngCodec::WriteFile(path, image, &why)) << why;

            UINT32 width = 0, height = 0;
            std::vector<BYTE> pixels;
            ASSERT_EQ(S_OK, ReadPng(path, &width, &height, &pixels));
            // Deleted before the checks, so a failed one leaves no file behind. ReadPng has
            // already released its decoder, which read from this file.
            DeleteFileA(path.c_str());
            ASSERT_EQ(13u, width);
            ASSERT_EQ(7u, height);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 13; ++x)
                {
                    // The bytes are in blue, green, red order, so p[2] is red. Pixel (2, 1) starts
                    // at (13 + 2) * 3 = 45.
                    const BYTE* p = &pixels[(static_cast<size_t>(y) * 13 + x) * 3];
                    // Compares with what the image itself reads back, so palette lookup and 5-bit
                    // rounding are already in the expected colour.
                    ASSERT_TRUE(PixelAt(image, x, y) == (Rgb{ p[2], p[1], p[0] })) << "pixel " << x << "," << y;
                }
        }
    // A success, S_FALSE included, needs its own CoUninitialize. A failure means this call added
    // nothing to undo, for instance when the thread already uses another apartment model.
    if (SUCCEEDED(hrInit)) CoUninitialize();
}

TEST(PngCodec, AFileThatCannotBeMadeIsAFailureWithAReason)
{
    CDibImage image;
    ASSERT_EQ(S_OK, image.Create(4, 4, 32, false));
    std::string why;
    EXPECT_TRUE(FAILED(CPngCodec::WriteFile("Z:\\no\\such\\folder\\x.png", image, &why)));
    EXPECT_FALSE(why.empty());
}

TEST(ProgressLine, SaysFramesRateAndTimeLeft)
{
    // The time left is the remaining frames over the rate so far: 100 frames in 2 seconds is 50 a
    // second, and 9900 / 50 = 198 seconds, shown as 3:18. With nothing done there is no rate to
    // divide by, so both the rate and the time are left out.
    struct Case { const char* pszName; UINT32 done, total; double seconds; const char* pszExpected; } cases[] = {
        { "half way", 150, 300, 5.0, "  150/300 frames  30.0 fps  0:05 left" },
        { "minutes left", 100, 10000, 2.0, "  100/10000 frames  50.0 fps  3:18 left" },
        { "nothing done yet", 0, 300, 1.0, "  0/300 frames" },
        { "done", 300, 300, 10.0, "  300/300 frames  30.0 fps  0:00 left" },
    };
    for (const auto& c : cases) EXPECT_EQ(c.pszExpected, CProgressLine::Format(c.done, c.total, c.seconds)) << c.pszName;
}
