// Memory below 2 GB: where the 32-bit address form can reach a frame.
#include "util/LowAddressBlock.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
TEST(LowAddressBlock, WholeBlockLiesBelow2GBAndIsWritable)
{
    struct Case
    {
        const char* name;
        SIZE_T cb;
    };
    const Case cases[] = {
        { "OneByte", 1 },
        { "OnePageAndOne", 4097 },
        { "Frame1080pRgb32", 1920 * 1080 * 4 },
    };
    for (const Case& c : cases)
    {
        CLowAddressBlock block;
        ASSERT_EQ(S_OK, block.Reserve(c.cb)) << c.name;
        ASSERT_NE(nullptr, block.Data()) << c.name;
        EXPECT_GE(block.Size(), c.cb) << c.name;
        EXPECT_TRUE(CLowAddressBlock::Fits(block.Data())) << c.name;
        EXPECT_TRUE(CLowAddressBlock::Fits(block.Data() + c.cb - 1)) << c.name;
        std::memset(block.Data(), 0x5A, c.cb);
        EXPECT_EQ(0x5A, block.Data()[c.cb - 1]) << c.name;
    }
}

TEST(LowAddressBlock, KeptWhileLargeEnoughAndReplacedWhenNot)
{
    CLowAddressBlock block;
    ASSERT_EQ(S_OK, block.Reserve(8192));
    BYTE* pFirst = block.Data();
    pFirst[0] = 7;
    ASSERT_EQ(S_OK, block.Reserve(100));
    EXPECT_EQ(pFirst, block.Data());
    EXPECT_EQ(7, block.Data()[0]);
    ASSERT_EQ(S_OK, block.Reserve(1 << 20));
    EXPECT_GE(block.Size(), static_cast<SIZE_T>(1 << 20));
    EXPECT_TRUE(CLowAddressBlock::Fits(block.Data() + (1 << 20) - 1));
    block.Free();
    EXPECT_EQ(nullptr, block.Data());
    EXPECT_EQ(0u, block.Size());
}

TEST(LowAddressBlock, SizesThatCannotFitFail)
{
    CLowAddressBlock block;
    EXPECT_EQ(E_INVALIDARG, block.Reserve(0));
    EXPECT_EQ(E_OUTOFMEMORY, block.Reserve(static_cast<SIZE_T>(0x80000000u)));
    EXPECT_EQ(nullptr, block.Data());
}

TEST(LowAddressBlock, FitsMeansAPositiveLong)
{
    struct Case
    {
        UINT_PTR address;
        bool bFits;
    };
    const Case cases[] = {
        { 0x00010000u, true },
        { 0x7FFFFFFFu, true },
        { 0x80000000u, false },
        { 0xFFFFFFFFu, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bFits, CLowAddressBlock::Fits(reinterpret_cast<const void*>(c.address))) << std::hex << c.address;
}
}
