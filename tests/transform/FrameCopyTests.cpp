// The frame copy on its own: every row of the image arrives at its place,
// whatever each side's row order and pitch, with either way of storing,
// whatever the alignment of the destination, and nothing outside the rows is
// written.
#include "mf/FrameCopy.h"
#include "support/MediaBuilders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
const BYTE kGuard = 0xCD;
const size_t kGuardBytes = 32;

// One side's memory: rows in an order, each cbPad bytes wider than the row.
struct SideLayout
{
    bool bTopDown;
    UINT32 cbPad;
};

struct CopyCase
{
    const char* name;
    UINT32 cbRow;
    UINT32 cRows;
    size_t destinationOffset;  // from a 16-byte boundary
    SideLayout source;
    SideLayout destination;
    bool bStreaming;
};

// Where row y of the image lies in a side's memory.
size_t RowOffset(const SideLayout& side, UINT32 cbRow, UINT32 cRows, UINT32 y)
{
    const UINT32 slot = side.bTopDown ? y : cRows - 1 - y;
    return static_cast<size_t>(slot) * (cbRow + side.cbPad);
}

FramePlane PlaneOf(BYTE* pMemory, const SideLayout& side, UINT32 cbRow, UINT32 cRows)
{
    FramePlane plane;
    plane.pTop = pMemory + (cRows ? RowOffset(side, cbRow, cRows, 0) : 0);
    const LONG pitch = static_cast<LONG>(cbRow + side.cbPad);
    plane.lPitch = side.bTopDown ? pitch : -pitch;
    return plane;
}

class FrameCopyTest : public testing::TestWithParam<CopyCase> {};

TEST_P(FrameCopyTest, CopiesEveryRowToItsPlaceAndNothingElse)
{
    const CopyCase& c = GetParam();
    CFrameCopy copy;
    copy.SetLayout(c.cbRow, c.cRows);
    copy.SetStreamingToHost(c.bStreaming);
    ASSERT_EQ(static_cast<size_t>(c.cbRow) * c.cRows, copy.FrameBytes());

    // The image, top row first, and the source's memory laid out from it.
    const std::vector<BYTE> image = PatternBytes(static_cast<size_t>(c.cbRow) * c.cRows, 3);
    std::vector<BYTE> source(static_cast<size_t>(c.cbRow + c.source.cbPad) * c.cRows, 0x77);
    for (UINT32 y = 0; y < c.cRows; ++y)
        std::memcpy(source.data() + RowOffset(c.source, c.cbRow, c.cRows, y), image.data() + y * c.cbRow, c.cbRow);

    // Guards on both sides and in the pitch's padding; the destination starts
    // at the wanted distance from a 16-byte boundary.
    const size_t cbDestination = static_cast<size_t>(c.cbRow + c.destination.cbPad) * c.cRows;
    std::vector<BYTE> storage(cbDestination + 2 * kGuardBytes + 16, kGuard);
    const size_t misalignment = reinterpret_cast<uintptr_t>(storage.data() + kGuardBytes) & 15;
    const size_t start = kGuardBytes + ((16 - misalignment) & 15) + c.destinationOffset;
    copy.Copy(PlaneOf(storage.data() + start, c.destination, c.cbRow, c.cRows),
              PlaneOf(source.data(), c.source, c.cbRow, c.cRows), FrameTarget::Host);

    std::vector<bool> inRow(storage.size(), false);
    for (UINT32 y = 0; y < c.cRows; ++y)
    {
        const size_t at = start + RowOffset(c.destination, c.cbRow, c.cRows, y);
        ASSERT_EQ(0, std::memcmp(image.data() + y * c.cbRow, storage.data() + at, c.cbRow)) << "row " << y;
        for (size_t i = at; i < at + c.cbRow; ++i) inRow[i] = true;
    }
    for (size_t i = 0; i < storage.size(); ++i)
    {
        if (!inRow[i]) { ASSERT_EQ(kGuard, storage[i]) << "byte " << i << " outside the rows"; }
    }
}

const SideLayout kUp = { false, 0 }, kDown = { true, 0 };
const SideLayout kUpPadded = { false, 44 }, kDownPadded = { true, 12 };

const CopyCase kCopies[] = {
    { "Empty", 16, 0, 0, kDown, kDown, true },
    { "OneRowAligned", 64, 1, 0, kDown, kDown, true },
    { "AlignedBlock", 64, 33, 0, kDown, kDown, true },
    { "BottomUpBlock", 64, 33, 0, kUp, kUp, true },
    { "HeadOf4Bytes", 20, 9, 12, kDown, kDown, true },
    { "HeadOf15Bytes", 20, 9, 1, kDown, kDown, true },
    { "ShorterThanTheHead", 4, 1, 3, kDown, kDown, true },
    { "TailShorterThan16", 68, 3, 0, kDown, kDown, true },
    { "LargeUnaligned", 1924, 70, 7, kDown, kDown, true },
    { "FlippedStreaming", 24, 5, 4, kUp, kDown, true },
    { "FlippedStreamingOddRows", 1284, 7, 9, kUp, kDown, true },
    { "FlippedPlain", 24, 5, 4, kUp, kDown, false },
    { "FlippedIntoBottomUp", 24, 5, 4, kDown, kUp, true },
    { "PlainUnaligned", 1924, 70, 7, kDown, kDown, false },
    { "FlippedOneRow", 32, 1, 0, kUp, kDown, true },
    { "FromPaddedTopDown", 20, 7, 0, kDownPadded, kDown, true },
    { "FromPaddedBottomUp", 20, 7, 0, kUpPadded, kDown, false },
    { "IntoPaddedBottomUp", 1284, 7, 3, kDown, kUpPadded, true },
    { "IntoPaddedTopDown", 20, 7, 0, kUp, kDownPadded, false },
    { "PaddedBothSameOrder", 20, 7, 0, kDownPadded, kDownPadded, true },
    // Row counts around the middle row, and the narrowest rows.
    { "FlippedNoRows", 16, 0, 0, kUp, kDown, true },
    { "FlippedOddRowsMiddleStays", 16, 3, 0, kUp, kDown, false },
    { "FlippedEvenRows", 16, 4, 0, kUp, kDown, false },
    { "Flipped4ByteRows", 4, 5, 0, kUp, kDown, true },
    { "Flipped12ByteRows", 12, 2, 0, kUp, kDown, false },
};

INSTANTIATE_TEST_SUITE_P(Layouts, FrameCopyTest, testing::ValuesIn(kCopies),
                         [](const testing::TestParamInfo<CopyCase>& info) { return info.param.name; });
}
