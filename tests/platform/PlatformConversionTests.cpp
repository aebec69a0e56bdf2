// The format description of uncompressed RGB types, from the platform layer.
#include "platform/MFPlatform.h"
#include "support/MediaBuilders.h"

#include <amvideo.h>
#include <dvdmedia.h>
#include <mfapi.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <mferror.h>
#include <uuids.h>

namespace
{
// The first five fields describe the type to build and the last three what the bitmap header must
// say. biHeight carries the row order in its sign: positive for bottom-up, negative for top-down.
struct ConversionCase
{
    const char* name;
    const GUID* pSubtype;
    UINT32 width;
    UINT32 height;
    RowOrder order;
    WORD wBitCount;
    LONG biHeight;
    DWORD biSizeImage;
};

class ConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, VideoInfoHeaderFromTheType)
{
    const ConversionCase& c = GetParam();
    ComPtr<IMFMediaType> pType = MakeVideoType(*c.pSubtype, c.width, c.height, c.order);
    AM_MEDIA_TYPE amt;
    // Filled with a pattern instead of zeros, so a field that the conversion leaves unset shows
    // up. The null check on pUnk would prove nothing on a zeroed structure.
    std::memset(&amt, 0xCD, sizeof(amt));
    ASSERT_EQ(S_OK, Platform::ConvertRgbTypeToVideoInfo(pType.Get(), &amt));

    EXPECT_EQ(MEDIATYPE_Video, amt.majortype);
    EXPECT_EQ(*c.pSubtype, amt.subtype);
    EXPECT_EQ(FORMAT_VideoInfo, amt.formattype);
    EXPECT_EQ(nullptr, amt.pUnk);
    // Size and pointer are asserted, not just expected, because the next statement reads the block
    // as a VIDEOINFOHEADER.
    ASSERT_EQ(sizeof(VIDEOINFOHEADER), amt.cbFormat);
    ASSERT_NE(nullptr, amt.pbFormat);
    const BITMAPINFOHEADER& bmi = reinterpret_cast<const VIDEOINFOHEADER*>(amt.pbFormat)->bmiHeader;
    EXPECT_EQ(sizeof(BITMAPINFOHEADER), bmi.biSize);
    EXPECT_EQ(static_cast<LONG>(c.width), bmi.biWidth);
    EXPECT_EQ(c.biHeight, bmi.biHeight);
    EXPECT_EQ(1, bmi.biPlanes);
    EXPECT_EQ(c.wBitCount, bmi.biBitCount);
    EXPECT_EQ(static_cast<DWORD>(BI_RGB), bmi.biCompression);
    EXPECT_EQ(c.biSizeImage, bmi.biSizeImage);
    EXPECT_EQ(0u, bmi.biClrUsed);
    Platform::FreeAMMediaType(&amt);
    // Freeing must also clear the pointer, so that the structure does not keep the address of a
    // released block.
    EXPECT_EQ(nullptr, amt.pbFormat);
}

// The bitmap header of either format type the platform may choose.
const BITMAPINFOHEADER* BitmapHeader(const AM_MEDIA_TYPE& amt)
{
    // The type and the size are both checked before the cast. The two structures keep bmiHeader at
    // different offsets, since VIDEOINFOHEADER2 has further fields in front of it. Anything else
    // gives null, which the caller asserts on.
    if (amt.formattype == FORMAT_VideoInfo && amt.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(amt.pbFormat)->bmiHeader;
    if (amt.formattype == FORMAT_VideoInfo2 && amt.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(amt.pbFormat)->bmiHeader;
    return nullptr;
}

// The stand-in proven against the platform's own function, where that works.
TEST_P(ConversionTest, PlatformFunctionGivesTheSameBitmapHeader)
{
    // Must come before the direct call below: an abort would end the whole test program and not
    // just this case. GTEST_SKIP leaves the test at once.
    if (Platform::IsWineBefore9()) GTEST_SKIP() << "this platform's MFInitAMMediaTypeFromMFMediaType aborts";
    const ConversionCase& c = GetParam();
    ComPtr<IMFMediaType> pType = MakeVideoType(*c.pSubtype, c.width, c.height, c.order);
    // Three results of one type are compared: our own conversion, the system function called
    // directly, and the platform layer, which chooses between them. Each one has its own format
    // block to free.
    AM_MEDIA_TYPE ours = {};
    AM_MEDIA_TYPE platform = {};
    ASSERT_EQ(S_OK, Platform::ConvertRgbTypeToVideoInfo(pType.Get(), &ours));
    ASSERT_EQ(S_OK, MFInitAMMediaTypeFromMFMediaType(pType.Get(), GUID_NULL, &platform));
    // What the product does goes through the platform layer: the same function.
    AM_MEDIA_TYPE layer = {};
    ASSERT_EQ(S_OK, Platform::InitAMMediaTypeFromMFMediaType(pType.Get(), GUID_NULL, &layer));

    // The fields the transform reads. The platform may name the subtype by
    // its DirectShow identifier and give biWidth as the stride in pixels.
    EXPECT_EQ(ours.majortype, platform.majortype);
    EXPECT_EQ(ours.formattype, platform.formattype);
    EXPECT_EQ(ours.cbFormat, platform.cbFormat);
    EXPECT_EQ(platform.formattype, layer.formattype);
    const BITMAPINFOHEADER* pOurs = BitmapHeader(ours);
    const BITMAPINFOHEADER* pPlatform = BitmapHeader(platform);
    ASSERT_NE(nullptr, pOurs);
    ASSERT_NE(nullptr, pPlatform) << "format block of " << platform.cbFormat << " bytes";
    EXPECT_EQ(pPlatform->biSize, pOurs->biSize);
    EXPECT_EQ(pPlatform->biHeight, pOurs->biHeight);
    EXPECT_EQ(pPlatform->biBitCount, pOurs->biBitCount);
    EXPECT_EQ(pPlatform->biCompression, pOurs->biCompression);
    EXPECT_EQ(pPlatform->biSizeImage, pOurs->biSizeImage);
    EXPECT_EQ(pPlatform->biClrUsed, pOurs->biClrUsed);
    Platform::FreeAMMediaType(&ours);
    Platform::FreeAMMediaType(&platform);
    Platform::FreeAMMediaType(&layer);
}

// Rows are padded to a multiple of 4 bytes. An RGB24 row of 321 pixels takes 963 bytes and is
// stored as 964, so 3 rows give 2892. An RGB8 row of 3 becomes 4, and an RGB555 row of 5 pixels,
// 10 bytes, becomes 12. Top-down rows turn only biHeight negative; biSizeImage stays the same.
const ConversionCase kConversions[] = {
    { "Rgb32_BottomUp", &MFVideoFormat_RGB32, 64, 48, RowOrder::BottomUp, 32, 48, 64 * 4 * 48 },
    { "Rgb32_TopDown", &MFVideoFormat_RGB32, 64, 48, RowOrder::TopDown, 32, -48, 64 * 4 * 48 },
    { "Rgb24_BottomUp", &MFVideoFormat_RGB24, 321, 3, RowOrder::BottomUp, 24, 3, 964 * 3 },
    { "Rgb24_TopDown", &MFVideoFormat_RGB24, 321, 3, RowOrder::TopDown, 24, -3, 964 * 3 },
    { "Rgb8_BottomUp", &MFVideoFormat_RGB8, 3, 5, RowOrder::BottomUp, 8, 5, 4 * 5 },
    { "Rgb8_TopDown", &MFVideoFormat_RGB8, 3, 5, RowOrder::TopDown, 8, -5, 4 * 5 },
    { "Rgb555_BottomUp", &MFVideoFormat_RGB555, 5, 2, RowOrder::BottomUp, 16, 2, 12 * 2 },
    { "Rgb555_TopDown", &MFVideoFormat_RGB555, 5, 2, RowOrder::TopDown, 16, -2, 12 * 2 },
};

INSTANTIATE_TEST_SUITE_P(Subtypes, ConversionTest, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(ConversionRules, StrideAbsentMeansBottomUp)
{
    // Built top-down on purpose: once the stride is deleted, the height of +4 can come only from
    // the default for a missing stride and not from the order the type was made with.
    ComPtr<IMFMediaType> pType = MakeVideoType(MFVideoFormat_RGB32, 4, 4, RowOrder::TopDown);
    pType->DeleteItem(MF_MT_DEFAULT_STRIDE);
    AM_MEDIA_TYPE amt = {};
    ASSERT_EQ(S_OK, Platform::ConvertRgbTypeToVideoInfo(pType.Get(), &amt));
    EXPECT_EQ(4, reinterpret_cast<const VIDEOINFOHEADER*>(amt.pbFormat)->bmiHeader.biHeight);
    Platform::FreeAMMediaType(&amt);
}

TEST(ConversionRules, TypesItCannotDescribeFail)
{
    AM_MEDIA_TYPE amt = {};
    // A YUV subtype is refused as a media type, while an RGB type without a frame size passes on
    // the error of the missing attribute. The two cases must stay distinguishable.
    ComPtr<IMFMediaType> pYuv = MakeVideoType(MFVideoFormat_NV12, 4, 4);
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, Platform::ConvertRgbTypeToVideoInfo(pYuv.Get(), &amt));
    ComPtr<IMFMediaType> pNoSize = MakeVideoType(MFVideoFormat_RGB32, 4, 4);
    pNoSize->DeleteItem(MF_MT_FRAME_SIZE);
    EXPECT_EQ(MF_E_ATTRIBUTENOTFOUND, Platform::ConvertRgbTypeToVideoInfo(pNoSize.Get(), &amt));
    EXPECT_EQ(E_POINTER, Platform::ConvertRgbTypeToVideoInfo(nullptr, &amt));
    // The structure began zeroed and goes through all three failures, so a null pointer here means
    // that none of them left a block behind for the caller to free.
    EXPECT_EQ(nullptr, amt.pbFormat);
}

TEST(PlatformDetection, WineBefore9IsDetectedOnlyUnderWine)
{
    // The platform says which Wine it is, if any: before 9 its own conversion
    // aborts, and ours must be in use.
    using WineGetVersionFn = const char*(__cdecl*)();
    // Wine's ntdll exports this function and that of Windows does not, so a null pointer means the
    // program is not running under Wine.
    auto pfnVersion = reinterpret_cast<WineGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")));
    // atoi stops at the first character that is not a digit: "8.0.2" gives 8 and counts as before
    // 9, "9.0" gives 9 and does not. The null test comes first, so the function is called only
    // where it exists.
    const bool bWineBefore9 = pfnVersion && std::atoi(pfnVersion()) < 9;
    EXPECT_EQ(bWineBefore9, Platform::IsWineBefore9()) << (pfnVersion ? pfnVersion() : "not Wine");

    ComPtr<IMFMediaType> pType = MakeVideoType(MFVideoFormat_RGB24, 8, 2, RowOrder::TopDown);
    AM_MEDIA_TYPE amt = {};
    ASSERT_EQ(S_OK, Platform::InitAMMediaTypeFromMFMediaType(pType.Get(), GUID_NULL, &amt));
    // Whichever conversion the layer chose on this platform, a top-down type of 2 rows must come
    // out with a height of -2.
    EXPECT_EQ(-2, reinterpret_cast<const VIDEOINFOHEADER*>(amt.pbFormat)->bmiHeader.biHeight);
    Platform::FreeAMMediaType(&amt);
}
}
