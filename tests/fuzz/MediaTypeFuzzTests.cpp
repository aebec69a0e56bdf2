// Random media types through test-only and real sets, then frames in host
// buffers that end at an inaccessible page, with and without a callback that
// reads every byte it is told about.
#include "fuzz/FuzzRun.h"
#include "support/PlacedBuffer.h"
#include "support/ComponentDll.h"
#include "support/FramePush.h"
#include "support/MediaBuilders.h"
#include "support/TestCallback.h"

#include <gtest/gtest.h>
#include <mferror.h>
#include <uuids.h>

#include <cstdio>

namespace
{
// Odd widths leave rows that need padding: 3 pixels of 24 bits take 9 bytes and pad to 12. The
// last two values turn negative when read as signed 32-bit numbers.
const UINT32 kDimensions[] = { 0, 1, 2, 3, 7, 16, 33, 64, 321, 1000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu };
const GUID* const kSubtypes[] = { &MFVideoFormat_RGB32, &MFVideoFormat_RGB24, &MFVideoFormat_RGB8,
                                  &MFVideoFormat_RGB555, &MFVideoFormat_RGB565, &MFVideoFormat_NV12 };
// Streaming is tried where the buffers stay small.
const DWORD kMaxStreamedImage = 16u << 20;

UINT32 Dimension(std::mt19937& random)
{
    // One draw in four gives an ordinary size of 1 to 800; the others pick from the table, zero
    // included.
    return FuzzRun::Between(random, 0, 3) == 0 ? FuzzRun::Between(random, 1, 800) : FuzzRun::OneOf(random, kDimensions);
}

UINT32 SampleSize(std::mt19937& random, UINT32 cbDib)
{
    // Draws 5 and 6 both fall to the default, so two in seven keep the size passed in.
    switch (FuzzRun::Between(random, 0, 6))
    {
    case 0: return 0;
    case 1: return cbDib + FuzzRun::Between(random, 0, 64);
    // The check for more than 64 keeps the subtraction above zero: 65 gives 1 to 64.
    case 2: return cbDib > 64 ? cbDib - FuzzRun::Between(random, 1, 64) : cbDib;
    case 3: return FuzzRun::Between(random, 0, 0xFFFFFFFFu);
    // Adding 16 to this size already wraps a 32-bit sum to zero.
    case 4: return 0xFFFFFFF0u;
    default: return cbDib;
    }
}

// Changes items of a complete type the way a careless or hostile host might.
void Mutate(std::mt19937& random, IMFMediaType* pType)
{
    // Later changes act on what earlier ones left, so an item deleted in one round may be set
    // again in the next.
    const int cChanges = static_cast<int>(FuzzRun::Between(random, 0, 3));
    for (int i = 0; i < cChanges; ++i)
    {
        switch (FuzzRun::Between(random, 0, 7))
        {
        case 0:
            // The width goes in the high 32 bits and the height in the low ones: 64 by 33 is
            // 0x0000004000000021.
            pType->SetUINT64(MF_MT_FRAME_SIZE, (static_cast<UINT64>(Dimension(random)) << 32) | Dimension(random));
            break;
        case 1: pType->DeleteItem(MF_MT_FRAME_SIZE); break;
        // The base size is itself random, up to 1 MiB, and unrelated to the type's own dimensions.
        case 2: pType->SetUINT32(MF_MT_SAMPLE_SIZE, SampleSize(random, FuzzRun::Between(random, 0, 1u << 20))); break;
        case 3: pType->DeleteItem(MF_MT_SAMPLE_SIZE); break;
        case 4: pType->SetUINT32(MF_MT_DEFAULT_STRIDE, FuzzRun::Between(random, 0, 0xFFFFFFFFu)); break;
        case 5: pType->SetGUID(MF_MT_SUBTYPE, *FuzzRun::OneOf(random, kSubtypes)); break;
        case 6:
            pType->SetGUID(MF_MT_AM_FORMAT_TYPE, FuzzRun::Between(random, 0, 1) ? FORMAT_VideoInfo2 : FORMAT_VideoInfo);
            break;
        default: pType->DeleteItem(MF_MT_DEFAULT_STRIDE); break;
        }
    }
}

// Starts from 1 to 64 pixels a side and lets Mutate change the type afterwards, so larger or zero
// dimensions come only from there.
ComPtr<IMFMediaType> RandomType(std::mt19937& random)
{
    VideoTypeDesc desc;
    desc.pSubtype = FuzzRun::OneOf(random, kSubtypes);
    desc.width = FuzzRun::Between(random, 1, 64);
    desc.height = FuzzRun::Between(random, 1, 64);
    desc.order = FuzzRun::Between(random, 0, 1) ? RowOrder::TopDown : RowOrder::BottomUp;
    desc.bSampleSize = FuzzRun::Between(random, 0, 3) != 0;
    ComPtr<IMFMediaType> pType = MakeVideoType(desc);
    Mutate(random, pType.Get());
    return pType;
}

// Asks only whether the item can be read as a 64-bit value; a size of 0 by 0 still counts as
// present.
bool HasFrameSize(IMFMediaType* pType)
{
    UINT64 frameSize = 0;
    return SUCCEEDED(pType->GetUINT64(MF_MT_FRAME_SIZE, &frameSize));
}

// A test-only set answers what the real set answers, for any type that
// describes frames; only memory that cannot be had fails the real set alone.
HRESULT SetBoth(IMFMediaType* pType, HRESULT (*pfnSet)(IMFTransform*, IMFMediaType*, DWORD), IMFTransform* pTransform)
{
    // The test-only call goes first, because the real one may change the transform's state and
    // with it the answer.
    const HRESULT hrTest = pfnSet(pTransform, pType, MFT_SET_TYPE_TEST_ONLY);
    const HRESULT hrReal = pfnSet(pTransform, pType, 0);
    if (HasFrameSize(pType) && hrReal != E_OUTOFMEMORY) { EXPECT_EQ(hrTest, hrReal); }
    return hrReal;
}

HRESULT SetInput(IMFTransform* pTransform, IMFMediaType* pType, DWORD dwFlags)
{
    return pTransform->SetInputType(0, pType, dwFlags);
}

HRESULT SetOutput(IMFTransform* pTransform, IMFMediaType* pType, DWORD dwFlags)
{
    return pTransform->SetOutputType(0, pType, dwFlags);
}

struct Tally
{
    int cPairs = 0;       // cases that ended with both types set
    int cFrames = 0;      // frames delivered to the host
    int cCalls = 0;       // calls the application received
};

DWORD HostBufferSize(std::mt19937& random, DWORD cbOffered)
{
    const DWORD cbCap = cbOffered;
    // One draw in four gives anything from 1 to 64 bytes past the offer, one gives a buffer a
    // single byte short, and the other two give the exact size. An offer of 0 becomes 1, or 1 to
    // 64 in the random case.
    switch (FuzzRun::Between(random, 0, 3))
    {
    case 0: return FuzzRun::Between(random, 1, cbCap + 64);
    case 1: return cbCap > 0 ? cbCap - 1 : 1;
    default: return cbCap ? cbCap : 1;
    }
}

void StreamFrames(std::mt19937& random, IMFTransform* pTransform, IMFAttributes* pStore, Tally& tally)
{
    MFT_INPUT_STREAM_INFO info = {};
    // A failed assertion leaves only this function; the caller has already counted the pair.
    ASSERT_EQ(S_OK, pTransform->GetInputStreamInfo(0, &info));
    if (info.cbSize > kMaxStreamedImage) return;
    const DWORD cbWork = info.cbSize;

    ComPtr<TestCallback> pCallback;
    if (FuzzRun::Between(random, 0, 3) != 0)
    {
        pCallback = TestCallback::Create();
        // Besides the three named answers there are a bare 2, which SUCCEEDED accepts, and E_FAIL,
        // which it does not.
        const HRESULT kAnswers[] = { VDCALBK_ERR_OK, VDCALBK_ERR_DROP, VDCALBK_ERR_DELIVERLASTFRAME, 2, E_FAIL };
        pCallback->SetAnswers({ FuzzRun::OneOf(random, kAnswers), FuzzRun::OneOf(random, kAnswers),
                                FuzzRun::OneOf(random, kAnswers) });
        // The application may touch every byte it is told about.
        pCallback->SetHook([pCallback = pCallback.Get(), cbWork](size_t index) {
            // The hook captures a plain pointer, since a counted one kept inside the callback's
            // own hook would hold the callback alive.
            const CallRecord call = pCallback->Calls()[index];
            EXPECT_GT(call.lWidth, 0);
            EXPECT_GT(call.lHeight, 0);
            EXPECT_GT(call.lSize, 0);
            // cbWork is at most 16 MiB here, so a negative size, cast to unsigned, fails this
            // check as well.
            EXPECT_LE(static_cast<DWORD>(call.lSize), cbWork);
        });
        // The attributes are set after the answers and the hook, so the callback is ready before
        // the transform can find it.
        pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0);
        pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown());
    }

    for (int frame = 0; frame < 3; ++frame)
    {
        // Sizes are drawn anew for each frame, so one stream can mix exact, short and longer
        // buffers.
        const DWORD cbIn = HostBufferSize(random, info.cbSize);
        ComPtr<IMFSample> pInput = PlacedBuffer::CreateGuardedSample(cbIn, FuzzRun::Between(random, 0, cbIn));
        ASSERT_TRUE(pInput);
        ComPtr<IMFSample> pOutput = PlacedBuffer::CreateGuardedSample(HostBufferSize(random, info.cbSize), 0);
        ASSERT_TRUE(pOutput);
        // Other results pass without complaint, since a refusal is a fair answer to a short
        // buffer; what fails a case here is a fault or one of the hook's checks.
        if (PushFrame(pTransform, pInput.Get(), pOutput.Get()) == S_OK) ++tally.cFrames;
    }
    if (pCallback) tally.cCalls += static_cast<int>(pCallback->CallCount());
    // Drops the store's reference to the callback while pCallback still holds its own; without a
    // callback there is simply nothing to delete.
    pStore->DeleteItem(VDCALBK_ATTR_RECEIVEPROCOBJ);
}

TEST(MediaTypeFuzz, TypesThenFramesInGuardedBuffers)
{
    Tally tally;
    const int cCases = FuzzRun::Cases("MediaTypeFuzz", 1000, 400, [&tally](std::mt19937& random, uint32_t seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        ComPtr<IMFTransform> pTransform;
        ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
        ComPtr<IMFAttributes> pStore;
        ASSERT_EQ(S_OK, pTransform->GetAttributes(pStore.put()));

        // One case in five sets the output before the input. It then skips the offered type below,
        // so it reaches streaming only if its random output type was accepted and kept.
        const bool bOutputFirst = FuzzRun::Between(random, 0, 4) == 0;
        // The temporary type lives until the whole statement ends, so the raw pointer holds
        // through both sets.
        if (bOutputFirst) SetBoth(RandomType(random).Get(), &SetOutput, pTransform.Get());
        SetBoth(RandomType(random).Get(), &SetInput, pTransform.Get());

        ComPtr<IMFMediaType> pOut;
        if (!bOutputFirst && SUCCEEDED(pTransform->GetOutputAvailableType(0, 0, pOut.put())))
        {
            // Half of the offered types go back untouched, the rest through Mutate, which may
            // itself change nothing.
            if (FuzzRun::Between(random, 0, 1)) Mutate(random, pOut.Get());
            SetBoth(pOut.Get(), &SetOutput, pTransform.Get());
        }

        ComPtr<IMFMediaType> pInCurrent, pOutCurrent;
        // What the transform reports as current decides whether to stream, not the results of the
        // sets above.
        if (SUCCEEDED(pTransform->GetInputCurrentType(0, pInCurrent.put()))
            && SUCCEEDED(pTransform->GetOutputCurrentType(0, pOutCurrent.put())))
        {
            ++tally.cPairs;
            StreamFrames(random, pTransform.Get(), pStore.Get(), tally);
        }
    });
    std::printf("media types: %d cases, %d with both types set, %d frames delivered, %d callback calls\n", cCases,
                tally.cPairs, tally.cFrames, tally.cCalls);
}
}
