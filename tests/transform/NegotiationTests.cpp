// Media type negotiation: offered types, validation, current types, and the
// values derived for the pipeline.
#include "transform/TransformFixture.h"
#include "support/LinkedTransform.h"

#include <mfapi.h>
#include <uuids.h>

namespace
{
using NegotiationTest = TransformTest;

// The count starts at 0 and GetCount's result is not checked, so a failed call would show as a
// wrong number of items in the caller's comparison.
UINT32 CountItems(IMFMediaType* pType)
{
    UINT32 count = 0;
    pType->GetCount(&count);
    return count;
}

// Walks the input list by index until it runs out. The order is part of what is checked: a host
// that takes the first type it can use gets RGB32 before RGB24.
TEST_F(NegotiationTest, InputTypesAreTheFourRgbSubtypesInOrder)
{
    const GUID* expected[] = { &MFVideoFormat_RGB32, &MFVideoFormat_RGB24, &MFVideoFormat_RGB8, &MFVideoFormat_RGB555 };
    for (DWORD i = 0; i < 4; ++i)
    {
        ComPtr<IMFMediaType> pType;
        ASSERT_EQ(S_OK, m_pTransform->GetInputAvailableType(0, i, pType.put()));
        GUID major, subtype;
        ASSERT_EQ(S_OK, pType->GetGUID(MF_MT_MAJOR_TYPE, &major));
        ASSERT_EQ(S_OK, pType->GetGUID(MF_MT_SUBTYPE, &subtype));
        EXPECT_EQ(MFMediaType_Video, major);
        EXPECT_EQ(*expected[i], subtype) << "index " << i;
        // The two items are the major type and the subtype read above, so an offered type says
        // nothing about frame size, row order or sample size.
        EXPECT_EQ(2u, CountItems(pType.Get()));
        // The partial type passes as a test.
        EXPECT_EQ(S_OK, m_pTransform->SetInputType(0, pType.Get(), MFT_SET_TYPE_TEST_ONLY));
    }
    // A raw pointer will do where a call is expected to fail, since no reference is then handed
    // out to release. Index 4 is the first one past the four subtypes.
    IMFMediaType* pType = nullptr;
    EXPECT_EQ(MF_E_NO_MORE_TYPES, m_pTransform->GetInputAvailableType(0, 4, &pType));
    // The same index with a null pointer gives a different error, so the pointer is checked ahead
    // of the index.
    EXPECT_EQ(E_INVALIDARG, m_pTransform->GetInputAvailableType(0, 4, nullptr));
}

// Without an input type there is nothing to offer on the output side. With one there is exactly
// one offer, at index 0, and it equals the input type item for item.
TEST_F(NegotiationTest, OutputTypeIsACopyOfTheInputType)
{
    IMFMediaType* pNone = nullptr;
    EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, m_pTransform->GetOutputAvailableType(0, 0, &pNone));
    // Index 5 would be out of range even with an input type set, yet the answer is the same as for
    // index 0: the missing input type is reported first.
    EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, m_pTransform->GetOutputAvailableType(0, 5, &pNone));
    EXPECT_EQ(E_INVALIDARG, m_pTransform->GetOutputAvailableType(0, 0, nullptr));

    ComPtr<IMFMediaType> pIn = MakeVideoType(MFVideoFormat_RGB24, 320, 240);
    pIn->SetUINT32(MFSampleExtension_Discontinuity, 7);  // an unrelated item travels too
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, pIn.Get(), 0));

    ComPtr<IMFMediaType> pOut;
    ASSERT_EQ(S_OK, m_pTransform->GetOutputAvailableType(0, 0, pOut.put()));
    BOOL bSame = FALSE;
    // MF_ATTRIBUTES_MATCH_ALL_ITEMS needs the same items with the same values on both sides, so an
    // item dropped or added on the way would make the comparison fail.
    ASSERT_EQ(S_OK, pIn->Compare(pOut.Get(), MF_ATTRIBUTES_MATCH_ALL_ITEMS, &bSame));
    EXPECT_TRUE(bSame);
    // Equal content in a different object: if the two were one object, a host editing the offered
    // type would also be editing the type it passed as input.
    EXPECT_NE(pIn.Get(), pOut.Get());
    EXPECT_EQ(MF_E_NO_MORE_TYPES, m_pTransform->GetOutputAvailableType(0, 1, &pNone));
}

TEST_F(NegotiationTest, CurrentTypesAreCopies)
{
    IMFMediaType* pNone = nullptr;
    // A null pointer gives E_POINTER here, not the E_INVALIDARG of the available-type calls, and
    // it is reported even though no type is set yet.
    EXPECT_EQ(E_POINTER, m_pTransform->GetInputCurrentType(0, nullptr));
    EXPECT_EQ(E_POINTER, m_pTransform->GetOutputCurrentType(0, nullptr));
    EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, m_pTransform->GetInputCurrentType(0, &pNone));
    EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, m_pTransform->GetOutputCurrentType(0, &pNone));

    Negotiate(MFVideoFormat_RGB32, 32, 16);
    ComPtr<IMFMediaType> pCurrent;
    ASSERT_EQ(S_OK, m_pTransform->GetInputCurrentType(0, pCurrent.put()));
    // Overwrites the frame size in the returned object with 7x7. If that object were the
    // transform's own, the second read below would show 7x7 instead of 32x16.
    pCurrent->SetUINT64(MF_MT_FRAME_SIZE, (7ull << 32) | 7);

    ComPtr<IMFMediaType> pAgain;
    ASSERT_EQ(S_OK, m_pTransform->GetInputCurrentType(0, pAgain.put()));
    UINT64 frameSize = 0;
    pAgain->GetUINT64(MF_MT_FRAME_SIZE, &frameSize);
    // MF_MT_FRAME_SIZE packs the width in the upper 32 bits and the height in the lower 32.
    EXPECT_EQ((32ull << 32) | 16, frameSize);
    ASSERT_EQ(S_OK, m_pTransform->GetOutputCurrentType(0, pAgain.put()));
}

struct RefusedType
{
    // Becomes the last part of the test's name, so it must be unique in its table and hold nothing
    // but letters, digits and underscores. The same goes for the name field of the other case
    // structs.
    const char* name;
    const GUID* pMajor;
    const GUID* pSubtype;
};

// The fixture is already a googletest fixture, so the parameter is mixed in through
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class RefusedTypeTest : public TransformTest, public testing::WithParamInterface<RefusedType> {};

TEST_P(RefusedTypeTest, RefusedAsInputAndAsOutput)
{
    const RefusedType& c = GetParam();
    VideoTypeDesc desc;
    desc.pSubtype = c.pSubtype;
    ComPtr<IMFMediaType> pType = MakeVideoType(desc);
    // Replaces the major type after the build, so a row can join a wrong major type to a subtype
    // that is otherwise accepted.
    pType->SetGUID(MF_MT_MAJOR_TYPE, *c.pMajor);

    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, m_pTransform->SetInputType(0, pType.Get(), 0));
    // No input type has been accepted at this point, so the output type is judged on its own.
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, m_pTransform->SetOutputType(0, pType.Get(), 0));
    // With an input type set, the output is refused by the match as well.
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, 64, 48).Get(), 0));
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, m_pTransform->SetOutputType(0, pType.Get(), 0));
}

// Each row has a single reason to be refused: the first three keep the video major type and vary
// the subtype, the last keeps RGB32 and changes the major type.
const RefusedType kRefusedTypes[] = {
    { "NV12", &MFMediaType_Video, &MFVideoFormat_NV12 },
    { "YUY2", &MFMediaType_Video, &MFVideoFormat_YUY2 },
    { "RGB565", &MFMediaType_Video, &MFVideoFormat_RGB565 },
    { "AudioMajorType", &MFMediaType_Audio, &MFVideoFormat_RGB32 },
};

INSTANTIATE_TEST_SUITE_P(Types, RefusedTypeTest, testing::ValuesIn(kRefusedTypes),
                         [](const testing::TestParamInfo<RefusedType>& info) { return info.param.name; });

// A missing item gives the attribute read's own error, MF_E_ATTRIBUTENOTFOUND, while an item that
// is present with an unsupported value gives MF_E_INVALIDMEDIATYPE.
TEST_F(NegotiationTest, TypesWithoutMajorTypeOrSubtypeFailTheRead)
{
    ComPtr<IMFMediaType> pType;
    ASSERT_EQ(S_OK, MFCreateMediaType(pType.put()));
    EXPECT_EQ(MF_E_ATTRIBUTENOTFOUND, m_pTransform->SetInputType(0, pType.Get(), 0));
    // With the major type now present, the second failure can come only from the missing subtype.
    pType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    EXPECT_EQ(MF_E_ATTRIBUTENOTFOUND, m_pTransform->SetInputType(0, pType.Get(), 0));
}

struct MismatchCase
{
    const char* name;
    VideoTypeDesc output;
};

class MismatchTest : public TransformTest, public testing::WithParamInterface<MismatchCase> {};

// The input is RGB24 at 64x48. A real set and a test-only set must both refuse the output, and the
// refusal must leave the output side without a type.
TEST_P(MismatchTest, OutputThatDoesNotFitTheInputIsRefused)
{
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB24, 64, 48).Get(), 0));
    ComPtr<IMFMediaType> pOut = MakeVideoType(GetParam().output);
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, m_pTransform->SetOutputType(0, pOut.Get(), 0));
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, m_pTransform->SetOutputType(0, pOut.Get(), MFT_SET_TYPE_TEST_ONLY));
    IMFMediaType* pNone = nullptr;
    EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, m_pTransform->GetOutputCurrentType(0, &pNone));
}

// Each row departs from the input in one value. The height is one less, not more, so an output
// smaller than the input is refused too.
const MismatchCase kMismatches[] = {
    { "Width", { &MFVideoFormat_RGB24, 65, 48 } },
    { "Height", { &MFVideoFormat_RGB24, 64, 47 } },
    { "Subtype", { &MFVideoFormat_RGB32, 64, 48 } },
};

INSTANTIATE_TEST_SUITE_P(Types, MismatchTest, testing::ValuesIn(kMismatches),
                         [](const testing::TestParamInfo<MismatchCase>& info) { return info.param.name; });

TEST_F(NegotiationTest, FormatTypeItemMustMatch)
{
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB24, 64, 48).Get(), 0));
    ComPtr<IMFMediaType> pOut = MakeVideoType(MFVideoFormat_RGB24, 64, 48);
    pOut->SetGUID(MF_MT_AM_FORMAT_TYPE, FORMAT_VideoInfo2);
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, m_pTransform->SetOutputType(0, pOut.Get(), 0));
    // The same object is corrected and then accepted, which shows that the format type was the one
    // thing wrong with it.
    pOut->SetGUID(MF_MT_AM_FORMAT_TYPE, FORMAT_VideoInfo);
    EXPECT_EQ(S_OK, m_pTransform->SetOutputType(0, pOut.Get(), 0));
}

// Row order may differ between input and output; the stage then flips.
struct OrientationCase
{
    const char* name;
    RowOrder input;
    RowOrder output;
    // What FlipForTesting must report once the output type is really set.
    BOOL bFlip;
};

// Does not use the transform fixture, because the flip is read from the implementation object and
// not through IMFTransform.
class OrientationTest : public testing::TestWithParam<OrientationCase> {};

TEST_P(OrientationTest, FlipFollowsTheRowOrders)
{
    const OrientationCase& c = GetParam();
    // Points to the implementation behind pTransform. The test does not release it and uses it
    // while pTransform is still in scope.
    CMFTCallback* pObject = nullptr;
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform(&pObject);
    ASSERT_TRUE(pTransform);

    ASSERT_EQ(S_OK, pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, 8, 6, c.input).Get(), 0));
    ComPtr<IMFMediaType> pOut = MakeVideoType(MFVideoFormat_RGB32, 8, 6, c.output);
    // Runs before the real set on purpose: in the rows that expect a flip, a test-only call that
    // stored its result would be caught by the next check.
    ASSERT_EQ(S_OK, pTransform->SetOutputType(0, pOut.Get(), MFT_SET_TYPE_TEST_ONLY));
    EXPECT_FALSE(pObject->FlipForTesting());  // a test changes nothing
    ASSERT_EQ(S_OK, pTransform->SetOutputType(0, pOut.Get(), 0));
    EXPECT_EQ(c.bFlip, pObject->FlipForTesting());
}

// All four combinations of the two row orders; a flip is expected exactly where they differ.
const OrientationCase kOrientations[] = {
    { "BottomUpToBottomUp", RowOrder::BottomUp, RowOrder::BottomUp, FALSE },
    { "BottomUpToTopDown", RowOrder::BottomUp, RowOrder::TopDown, TRUE },
    { "TopDownToBottomUp", RowOrder::TopDown, RowOrder::BottomUp, TRUE },
    { "TopDownToTopDown", RowOrder::TopDown, RowOrder::TopDown, FALSE },
};

INSTANTIATE_TEST_SUITE_P(Orders, OrientationTest, testing::ValuesIn(kOrientations),
                         [](const testing::TestParamInfo<OrientationCase>& info) { return info.param.name; });

TEST_F(NegotiationTest, SetTypeArgumentsAndHeldSample)
{
    ComPtr<IMFMediaType> pType = MakeVideoType(MFVideoFormat_RGB32, 16, 16);
    // 2 is not MFT_SET_TYPE_TEST_ONLY, whose value is 1. The flags are refused although the type
    // itself is one the transform takes.
    EXPECT_EQ(E_INVALIDARG, m_pTransform->SetInputType(0, pType.Get(), 2));
    EXPECT_EQ(E_INVALIDARG, m_pTransform->SetOutputType(0, pType.Get(), 2));

    Negotiate(MFVideoFormat_RGB32, 16, 16);
    // 16 x 16 pixels of 4 bytes make 1024. No output is fetched, so the transform still holds this
    // sample during the calls below.
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(1024, 3)).Get(), 0));
    // The type has the same subtype and size as the current one, so the refusal comes from the
    // held sample and not from a difference between types.
    EXPECT_EQ(MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING, m_pTransform->SetInputType(0, pType.Get(), 0));
    EXPECT_EQ(MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING, m_pTransform->SetOutputType(0, pType.Get(), 0));

    // Clearing is allowed while a sample is held, even as a test.
    EXPECT_EQ(S_OK, m_pTransform->SetOutputType(0, nullptr, MFT_SET_TYPE_TEST_ONLY));
    EXPECT_EQ(S_OK, m_pTransform->SetInputType(0, nullptr, 0));
    IMFMediaType* pNone = nullptr;
    EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, m_pTransform->GetInputCurrentType(0, &pNone));
    EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, m_pTransform->GetOutputCurrentType(0, &pNone));
}

// The working buffer's size: MF_MT_SAMPLE_SIZE, else biSizeImage, else the DIB image.
struct ImageSizeCase
{
    const char* name;
    const GUID* pSubtype;
    UINT32 width;
    UINT32 height;
    // Whether the type is built with MF_MT_SAMPLE_SIZE. Without it the size has to be derived from
    // the other values.
    bool bSampleSize;
    UINT32 expected;
};

class ImageSizeTest : public TransformTest, public testing::WithParamInterface<ImageSizeCase> {};

// Setting the input type is enough to read the size; no output type is needed for the input
// stream's information.
TEST_P(ImageSizeTest, InputImageSize)
{
    const ImageSizeCase& c = GetParam();
    VideoTypeDesc desc{ c.pSubtype, c.width, c.height, RowOrder::BottomUp, c.bSampleSize };
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, MakeVideoType(desc).Get(), 0));
    MFT_INPUT_STREAM_INFO info = {};
    ASSERT_EQ(S_OK, m_pTransform->GetInputStreamInfo(0, &info));
    EXPECT_EQ(c.expected, info.cbSize);
}

// DIB rows are rounded up to 4 bytes. RGB24 at 321 wide needs 963 bytes and takes 964, RGB8 at 3
// wide takes 4, and RGB555 at 5 wide needs 10 and takes 12. RGB24 at 320 wide is 960 already and
// gets no padding.
const ImageSizeCase kImageSizes[] = {
    { "Rgb24_320x240", &MFVideoFormat_RGB24, 320, 240, true, 960 * 240 },
    { "Rgb24_320x240_NoSampleSize", &MFVideoFormat_RGB24, 320, 240, false, 960 * 240 },
    { "Rgb24_321Wide_RowOf964", &MFVideoFormat_RGB24, 321, 2, false, 964 * 2 },
    { "Rgb8_3Wide_RowOf4", &MFVideoFormat_RGB8, 3, 5, false, 4 * 5 },
    { "Rgb555_5Wide_RowOf12", &MFVideoFormat_RGB555, 5, 3, false, 12 * 3 },
    { "Rgb32_1920x1080", &MFVideoFormat_RGB32, 1920, 1080, true, 1920 * 4 * 1080 },
};

INSTANTIATE_TEST_SUITE_P(Types, ImageSizeTest, testing::ValuesIn(kImageSizes),
                         [](const testing::TestParamInfo<ImageSizeCase>& info) { return info.param.name; });

// A type is applied whole or not at all; frames never flow with values that
// belong to another type.
TEST_F(NegotiationTest, TypesThatCannotDescribeFramesAreRefused)
{
    ComPtr<IMFMediaType> pNoFrameSize = MakeVideoType(MFVideoFormat_RGB32, 16, 16);
    pNoFrameSize->DeleteItem(MF_MT_FRAME_SIZE);
    // A test-only set takes a type without a frame size, which is what lets the partial types from
    // GetInputAvailableType pass. The real set needs the size and fails on reading it.
    EXPECT_EQ(S_OK, m_pTransform->SetInputType(0, pNoFrameSize.Get(), MFT_SET_TYPE_TEST_ONLY));
    EXPECT_EQ(MF_E_ATTRIBUTENOTFOUND, m_pTransform->SetInputType(0, pNoFrameSize.Get(), 0));

    ComPtr<IMFMediaType> pSmallSampleSize = MakeVideoType(MFVideoFormat_RGB32, 16, 16);
    // A 16x16 RGB32 frame is 1024 bytes, so a sample size of 100 could not hold it.
    pSmallSampleSize->SetUINT32(MF_MT_SAMPLE_SIZE, 100);
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, m_pTransform->SetInputType(0, pSmallSampleSize.Get(), 0));

    // Gives the output check below a valid input to be measured against, with an image of 1024
    // bytes.
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, 16, 16).Get(), 0));

    ComPtr<IMFMediaType> pLargeSampleSize = MakeVideoType(MFVideoFormat_RGB32, 16, 16);
    // One byte more than the input's 1024, the smallest excess there can be.
    pLargeSampleSize->SetUINT32(MF_MT_SAMPLE_SIZE, 16 * 16 * 4 + 1);
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, m_pTransform->SetOutputType(0, pLargeSampleSize.Get(), 0));

    IMFMediaType* pNone = nullptr;
    EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, m_pTransform->GetOutputCurrentType(0, &pNone));
}

TEST_F(NegotiationTest, InputTypeSetAfterTheOutputTypeIsMatchedBeforeFramesFlow)
{
    // The output first: checked alone. Then an input of another size.
    ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, 16, 16).Get(), 0));
    // The input is accepted although the 16x16 output no longer fits it. The mismatch shows up at
    // ProcessInput, which answers as if a type were not set.
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, 32, 32).Get(), 0));
    // 32 x 32 x 4 is 4096 bytes, the right length for the new input type, so the sample's size is
    // not the reason for the refusal.
    EXPECT_EQ(MF_E_TRANSFORM_TYPE_NOT_SET, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(4096, 1)).Get(), 0));

    // Setting a matching output type lets frames flow again.
    ComPtr<IMFMediaType> pOut;
    // The offered type is a copy of the current input type, so it is sure to match.
    ASSERT_EQ(S_OK, m_pTransform->GetOutputAvailableType(0, 0, pOut.put()));
    ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, pOut.Get(), 0));
    EXPECT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(4096, 1)).Get(), 0));
}

TEST_F(NegotiationTest, RejectedTypeIsNotKept)
{
    ComPtr<IMFMediaType> pType = MakeVideoType(MFVideoFormat_NV12, 16, 16);
    // Release returns the count that is left, so an AddRef and Release pair reads the count
    // without changing it. A transform that kept the refused type would leave the later reading
    // one higher.
    pType->AddRef();
    const ULONG before = pType->Release();
    m_pTransform->SetInputType(0, pType.Get(), 0);
    pType->AddRef();
    EXPECT_EQ(before, pType->Release());
}

// A type whose lengths the working buffer cannot hold, or whose frame size
// the application's frame description cannot carry, is refused before any
// frame flows; a test-only set and a real set give the same answer.
struct HostileTypeCase
{
    const char* name;
    UINT64 inFrameSize;     // width << 32 | height
    UINT32 inSampleSize;    // 0: the builder's own
    UINT32 outSampleSize;   // 0: the same as the input's
    bool bInputAccepted;
    bool bOutputAccepted;
    // False for a type that fails as an input but is accepted as an output while there is no input
    // to compare it with.
    bool bRefusedAsLoneOutput = true;  // as an output type while no input type is set
};

class HostileTypeTest : public TransformTest, public testing::WithParamInterface<HostileTypeCase> {};

// The cast must come before the shift, since shifting a 32-bit value by 32 is undefined.
// FrameSize(16, 16) gives 0x0000001000000010.
UINT64 FrameSize(UINT32 width, UINT32 height) { return (static_cast<UINT64>(width) << 32) | height; }

TEST_P(HostileTypeTest, RefusedAtNegotiation)
{
    const HostileTypeCase& c = GetParam();
    ComPtr<IMFMediaType> pIn = MakeVideoType(MFVideoFormat_RGB32, 16, 16);
    // Replaces the frame size alone; the other items remain those of a 16x16 type unless the row
    // also gives a sample size.
    ASSERT_EQ(S_OK, pIn->SetUINT64(MF_MT_FRAME_SIZE, c.inFrameSize));
    if (c.inSampleSize) { ASSERT_EQ(S_OK, pIn->SetUINT32(MF_MT_SAMPLE_SIZE, c.inSampleSize)); }

    // The test-only call comes first, so both calls meet the transform in the same state and their
    // results can be compared as whole codes, not just as success or failure.
    const HRESULT hrTest = m_pTransform->SetInputType(0, pIn.Get(), MFT_SET_TYPE_TEST_ONLY);
    const HRESULT hrReal = m_pTransform->SetInputType(0, pIn.Get(), 0);
    EXPECT_EQ(hrTest, hrReal);
    EXPECT_EQ(c.bInputAccepted, SUCCEEDED(hrReal)) << std::hex << hrReal;
    if (!c.bInputAccepted)
    {
        // No input type was stored, so this judges the refused type alone as an output.
        EXPECT_EQ(c.bRefusedAsLoneOutput, FAILED(m_pTransform->SetOutputType(0, pIn.Get(), MFT_SET_TYPE_TEST_ONLY)));
        // Without an input type no output type is offered, so the rest of the test does not apply
        // and the row's output values go unused.
        return;
    }

    ComPtr<IMFMediaType> pOut;
    ASSERT_EQ(S_OK, m_pTransform->GetOutputAvailableType(0, 0, pOut.put()));
    if (c.outSampleSize) { ASSERT_EQ(S_OK, pOut->SetUINT32(MF_MT_SAMPLE_SIZE, c.outSampleSize)); }
    const HRESULT hrOutputTest = m_pTransform->SetOutputType(0, pOut.Get(), MFT_SET_TYPE_TEST_ONLY);
    EXPECT_EQ(hrOutputTest, m_pTransform->SetOutputType(0, pOut.Get(), 0));
    ComPtr<IMFMediaType> pCurrent;
    // Acceptance is read from the transform's current type and not from the returned code, so a
    // set that reported success without storing the type would fail here.
    EXPECT_EQ(c.bOutputAccepted, SUCCEEDED(m_pTransform->GetOutputCurrentType(0, pCurrent.put())));
}

// Heights of 0x80000000 and 0xFFFFFFFF are negative when read as 32-bit signed values. A zero
// width or height makes the image itself empty, leaving the huge sample size as the length to
// refuse. A sample size of 100 is accepted on the output but refused on the input; 1025 on the
// output exceeds the input's 1024.
const HostileTypeCase kHostileTypes[] = {
    { "Plain", FrameSize(16, 16), 0, 0, true, true },
    { "HeightOfInt32Min", FrameSize(16, 0x80000000u), 0, 0, false, false },
    { "HeightAllOnes", FrameSize(16, 0xFFFFFFFFu), 0, 0, false, false },
    { "WidthAboveInt32Max", FrameSize(0x80000000u, 1), 0, 0, false, false },
    { "WidthZeroWithSampleSizeNear4GB", FrameSize(0, 16), 0xFFFFFFF0u, 1024, false, false },
    { "HeightZeroWithSampleSizeNear4GB", FrameSize(16, 0), 0xFFFFFFF0u, 1024, false, false },
    { "OutputSampleSizeAboveTheWorkingBuffer", FrameSize(16, 16), 0, 16 * 16 * 4 + 1, true, false },
    { "OutputSampleSizeBelowTheImage", FrameSize(16, 16), 0, 100, true, true },
    { "OutputSampleSizeAboveInt32Max", FrameSize(16, 16), 0, 0x80000000u, true, false },
    { "InputSampleSizeNear4GB", FrameSize(16, 16), 0xFFFFFFF0u, 1024, false, false },
    { "InputSampleSizeAboveInt32Max", FrameSize(16, 16), 0x80000000u, 1024, false, false },
    // Alone, an output type needs no working buffer to fit.
    { "InputSampleSizeBelowTheFrame", FrameSize(16, 16), 100, 0, false, false, false },
};

INSTANTIATE_TEST_SUITE_P(Types, HostileTypeTest, testing::ValuesIn(kHostileTypes),
                         [](const testing::TestParamInfo<HostileTypeCase>& info) { return info.param.name; });

// The output type offered for an input type that leaves the sample size out
// can be set: the output side derives it like the input side does.
struct MissingSampleSizeCase
{
    const char* name;
    // Both forms must behave alike: a sample size of 0 counts as not given.
    bool bDelete;  // else set to 0
};

class MissingSampleSizeTest : public TransformTest, public testing::WithParamInterface<MissingSampleSizeCase> {};

TEST_P(MissingSampleSizeTest, OfferedOutputTypeCanBeSetAndCarriesFrames)
{
    // A width of 321 makes the padding matter: 963 bytes of pixels in a row of 964. A derivation
    // that forgot the padding would give 2889 bytes for the three rows instead of 2892.
    ComPtr<IMFMediaType> pIn = MakeVideoType(MFVideoFormat_RGB24, 321, 3);
    const HRESULT hr = GetParam().bDelete ? pIn->DeleteItem(MF_MT_SAMPLE_SIZE) : pIn->SetUINT32(MF_MT_SAMPLE_SIZE, 0);
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, pIn.Get(), 0));

    ComPtr<IMFMediaType> pOut;
    // The offered copy lacks a usable sample size just as the input does, so setting it works only
    // if the output side derives the size itself.
    ASSERT_EQ(S_OK, m_pTransform->GetOutputAvailableType(0, 0, pOut.put()));
    EXPECT_EQ(S_OK, m_pTransform->SetOutputType(0, pOut.Get(), MFT_SET_TYPE_TEST_ONLY));
    ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, pOut.Get(), 0));

    const DWORD cbFrame = 964 * 3;
    MFT_OUTPUT_STREAM_INFO info = {};
    ASSERT_EQ(S_OK, m_pTransform->GetOutputStreamInfo(0, &info));
    EXPECT_EQ(cbFrame, info.cbSize);
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(cbFrame, 3)).Get(), 0));
    // The buffer is allocated with the size the transform reported, as a host would do, so a value
    // too small would also fail the delivery.
    ComPtr<IMFSample> pOutput = MakeEmptySample(info.cbSize);
    ASSERT_EQ(S_OK, Deliver(pOutput.Get()));
    // Both types have the same row order and no callback is set, so the frame must come out byte
    // for byte, padding included.
    EXPECT_EQ(PatternBytes(cbFrame, 3), SampleBytes(pOutput.Get()));
}

const MissingSampleSizeCase kMissingSampleSizes[] = {
    { "Absent", true },
    { "Zero", false },
};

INSTANTIATE_TEST_SUITE_P(Types, MissingSampleSizeTest, testing::ValuesIn(kMissingSampleSizes),
                         [](const testing::TestParamInfo<MissingSampleSizeCase>& info) { return info.param.name; });
}
