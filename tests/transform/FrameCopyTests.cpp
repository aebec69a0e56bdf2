// The frame copy on its own: every byte of the frame arrives, rows reversed
// when asked, with either way of storing, whatever the alignment of the
// destination, and nothing outside the frame is written.
#include "mf/FrameCopy.h"
#include "support/MediaBuilders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
const BYTE kGuard = 0xCD;
const size_t kGuardBytes = 32;

struct CopyCase
{
    const char* name;
    UINT32 cbRow;
    UINT32 cRows;
    size_t destinationOffset;  // from a 16-byte boundary
    bool bFlip;
    bool bStreaming;
};

class FrameCopyTest : public testing::TestWithParam<CopyCase> {};

TEST_P(FrameCopyTest, CopiesTheFrameAndNothingElse)
{
    const CopyCase& c = GetParam();
    CFrameCopy copy;
    copy.SetLayout(c.cbRow, c.cRows);
    copy.SetStreamingToHost(c.bStreaming);
    const size_t cbFrame = static_cast<size_t>(c.cbRow) * c.cRows;
    ASSERT_EQ(cbFrame, copy.FrameBytes());

    const std::vector<BYTE> source = PatternBytes(cbFrame, 3);
    // Guards on both sides; the frame starts at the wanted distance from a 16-byte boundary.
    std::vector<BYTE> storage(cbFrame + 2 * kGuardBytes + 16, kGuard);
    const size_t misalignment = reinterpret_cast<uintptr_t>(storage.data() + kGuardBytes) & 15;
    const size_t start = kGuardBytes + ((16 - misalignment) & 15) + c.destinationOffset;
    copy.Copy(storage.data() + start, source.data(), c.bFlip, FrameTarget::Host);

    const std::vector<BYTE> expected = c.bFlip && c.cbRow ? FlippedRows(source, c.cbRow) : source;
    EXPECT_EQ(expected, std::vector<BYTE>(storage.begin() + start, storage.begin() + start + cbFrame));
    for (size_t i = 0; i < storage.size(); ++i)
    {
        if (i >= start && i < start + cbFrame) continue;
        ASSERT_EQ(kGuard, storage[i]) << "byte " << i << " outside the frame";
    }
}

const CopyCase kCopies[] = {
    { "Empty", 16, 0, 0, false, true },
    { "OneRowAligned", 64, 1, 0, false, true },
    { "AlignedBlock", 64, 33, 0, false, true },
    { "HeadOf4Bytes", 20, 9, 12, false, true },
    { "HeadOf15Bytes", 20, 9, 1, false, true },
    { "ShorterThanTheHead", 4, 1, 3, false, true },
    { "TailShorterThan16", 68, 3, 0, false, true },
    { "LargeUnaligned", 1924, 70, 7, false, true },
    { "FlippedStreaming", 24, 5, 4, true, true },
    { "FlippedStreamingOddRows", 1284, 7, 9, true, true },
    { "FlippedPlain", 24, 5, 4, true, false },
    { "PlainUnaligned", 1924, 70, 7, false, false },
    { "FlippedOneRow", 32, 1, 0, true, true },
};

INSTANTIATE_TEST_SUITE_P(Layouts, FrameCopyTest, testing::ValuesIn(kCopies),
                         [](const testing::TestParamInfo<CopyCase>& info) { return info.param.name; });
}
