// Frame layouts against buffer sizes, through the two pieces the transform
// moves every frame with: the buffer lock, which proves that a frame's rows
// lie inside each buffer, and the frame copy. Random row sizes and row
// counts, either row order on each side, either way of storing, in buffers
// that end at an inaccessible page and are often exactly the frame, sometimes
// shorter or longer. A buffer too short is refused before a byte moves;
// otherwise every row lands where it should and nothing else is written.
#include "fuzz/FuzzRun.h"
#include "mf/FrameBufferLock.h"
#include "mf/FrameCopy.h"
#include "support/PlacedBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Row sizes of real frames (a multiple of 4 bytes) near the edges of the copy.
const UINT32 kRowBytes[] = { 4, 8, 12, 16, 20, 60, 64, 68, 960, 1284, 1924, 2560, 7680 };
const BYTE kUntouched = 0xCD;

DWORD BufferBytes(std::mt19937& random, DWORD cbFrame)
{
    switch (FuzzRun::Between(random, 0, 3))
    {
    case 0: return cbFrame > 0 ? cbFrame - FuzzRun::Between(random, 1, cbFrame < 64 ? cbFrame : 64) : 0;
    case 1: return cbFrame + FuzzRun::Between(random, 1, 64);
    default: return cbFrame;
    }
}

TEST(FrameFuzz, RowsStayInsideTheirBuffers)
{
    int cCopied = 0, cRefused = 0;
    const int cCases = FuzzRun::Cases("FrameFuzz", 9000, 3000, [&](std::mt19937& random, uint32_t seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const UINT32 cbRow =
            FuzzRun::Between(random, 0, 1) ? FuzzRun::OneOf(random, kRowBytes) : 4 * FuzzRun::Between(random, 1, 80);
        const UINT32 cRows =
            FuzzRun::Between(random, 0, 1) ? FuzzRun::Between(random, 1, 4) : FuzzRun::Between(random, 1, 48);
        const bool bSourceTopDown = FuzzRun::Between(random, 0, 1) != 0;
        const bool bDestinationTopDown = FuzzRun::Between(random, 0, 1) != 0;
        const FrameTarget target = FuzzRun::Between(random, 0, 1) ? FrameTarget::Host : FrameTarget::Private;

        CFrameCopy copy;
        copy.SetLayout(cbRow, cRows);
        copy.SetStreamingToHost(FuzzRun::Between(random, 0, 1) != 0);
        const DWORD cbFrame = copy.FrameBytes();
        const DWORD cbSource = BufferBytes(random, cbFrame);
        const DWORD cbDestination = BufferBytes(random, cbFrame);

        ComPtr<PlacedBuffer> pSource = PlacedBuffer::CreateGuarded(cbSource);
        ComPtr<PlacedBuffer> pDestination = PlacedBuffer::CreateGuarded(cbDestination);
        ASSERT_TRUE(pSource && pDestination);
        for (DWORD i = 0; i < cbSource; ++i) pSource->Data()[i] = static_cast<BYTE>(i * 13 + seed);
        std::memset(pDestination->Data(), kUntouched, cbDestination);
        const std::vector<BYTE> sourceBefore(pSource->Data(), pSource->Data() + cbSource);

        CFrameBufferLock sourceLock(pSource.Get(), FrameAccess::Read);
        CFrameBufferLock destinationLock(pDestination.Get(), FrameAccess::Write);
        const HRESULT hrSource = sourceLock.Lock(cbRow, cRows, bSourceTopDown);
        const HRESULT hrDestination = destinationLock.Lock(cbRow, cRows, bDestinationTopDown);
        EXPECT_EQ(cbSource < cbFrame ? MF_E_BUFFERTOOSMALL : S_OK, hrSource);
        EXPECT_EQ(cbDestination < cbFrame ? MF_E_BUFFERTOOSMALL : S_OK, hrDestination);
        if (FAILED(hrSource) || FAILED(hrDestination))
        {
            ++cRefused;
            return;
        }

        copy.Copy(destinationLock.Plane(), sourceLock.Plane(), target);
        ++cCopied;

        EXPECT_EQ(sourceBefore, std::vector<BYTE>(pSource->Data(), pSource->Data() + cbSource));
        // Image row y lies at the top plus y pitches on each side.
        std::vector<BYTE> expected(cbDestination, kUntouched);
        for (UINT32 y = 0; y < cRows; ++y)
        {
            const ptrdiff_t from = sourceLock.Plane().pTop - pSource->Data() + sourceLock.Plane().lPitch * ptrdiff_t(y);
            const ptrdiff_t to =
                destinationLock.Plane().pTop - pDestination->Data() + destinationLock.Plane().lPitch * ptrdiff_t(y);
            std::memcpy(expected.data() + to, sourceBefore.data() + from, cbRow);
        }
        ASSERT_EQ(expected, std::vector<BYTE>(pDestination->Data(), pDestination->Data() + cbDestination));
    });
    std::printf("frame layouts: %d cases, %d copied, %d refused\n", cCases, cCopied, cRefused);
}
}
