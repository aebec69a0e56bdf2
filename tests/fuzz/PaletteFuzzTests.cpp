// Random VARIANTs handed in as the output palette, with and without types
// set; then the palette the offered 8-bit type carries, and a frame through
// buffers that end at an inaccessible page. Byte arrays are read only within
// their bounds, whatever their dimensions and lower bounds.
#include "fuzz/FuzzRun.h"
#include "fuzz/GuardedArray.h"
#include "support/PlacedBuffer.h"
#include "fuzz/VariantPool.h"
#include "QxFVCallback.h"
#include "support/ComponentDll.h"
#include "support/FramePush.h"
#include "support/MediaBuilders.h"

#include <gtest/gtest.h>
#include <mferror.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// 256 entries of 4 bytes make 1024, the size of a full table.
const size_t kPaletteBytes = 256 * sizeof(RGBQUAD);
// RGB8 stands three times in six, so about half the cases use the subtype whose output carries a
// palette.
const GUID* const kSubtypes[] = { &MFVideoFormat_RGB8, &MFVideoFormat_RGB8, &MFVideoFormat_RGB8,
                                  &MFVideoFormat_RGB32, &MFVideoFormat_RGB24, &MFVideoFormat_RGB555 };
// The sizes crowd around 1024 and include tails such as 1023 and 1025 that end inside an entry.
const UINT32 kArraySizes[] = { 0, 1, 2, 3, 4, 5, 40, 42, 1020, 1023, 1024, 1025, 1028, 2000, 4095, 4096 };
// The last bound still fits the longest vector: with 4096 elements its highest index is
// 0x7FFFFFFF, the largest LONG.
const LONG kLowerBounds[] = { 0, 0, 1, -1, 7, -4096, 0x7FFFF000 };

// What the transform is handed, and what it should take from it.
struct Offer
{
    // A guarded array in here belongs to the list given to RandomOffer, so the value must not be
    // cleared by whoever reads the offer.
    VARIANT value;
    bool bTaken = false;       // a byte array the palette is read from
    std::vector<BYTE> bytes;   // the array's data, all dimensions together
};

// The array's data as its descriptor describes it.
std::vector<BYTE> DescribedBytes(SAFEARRAY* pArray)
{
    // Starting from the element size makes 3 elements of 4 bytes count as 12 bytes, even under a
    // byte label. One dimension without elements makes the whole array empty.
    ULONGLONG cb = pArray->cbElements;
    for (USHORT i = 0; i < pArray->cDims; ++i) cb *= pArray->rgsabound[i].cElements;
    const BYTE* pData = static_cast<const BYTE*>(pArray->pvData);
    return cb ? std::vector<BYTE>(pData, pData + cb) : std::vector<BYTE>();
}

UINT32 VectorSize(std::mt19937& random)
{
    switch (FuzzRun::Between(random, 0, 2))
    {
    case 0: return FuzzRun::Between(random, 0, 4096);
    // Reaches 4 * 260 + 3 = 1043 bytes, a little past a full table.
    case 1: return 4 * FuzzRun::Between(random, 0, 260) + FuzzRun::Between(random, 0, 3);  // odd tails
    default: return FuzzRun::OneOf(random, kArraySizes);
    }
}

// Byte arrays over guarded memory, or any value of the pool; now and then
// an array of another element type labelled as bytes.
Offer RandomOffer(std::mt19937& random, VariantPool& pool, std::vector<std::unique_ptr<GuardedArray>>& arrays)
{
    Offer offer;
    VariantInit(&offer.value);
    // Forms 0 to 2 give a guarded vector, 3 and 4 a guarded array of two to four dimensions, 5 a
    // null array, 6 a relabelled pool array, and 7 to 9 any pool value.
    const UINT32 form = FuzzRun::Between(random, 0, 9);
    if (form <= 4)
    {
        std::vector<SAFEARRAYBOUND> bounds(form <= 2 ? 1 : FuzzRun::Between(random, 2, 4));
        for (SAFEARRAYBOUND& bound : bounds)
        {
            // Four dimensions of 12 make 20736 bytes at most, far below the size GuardedArray
            // turns down.
            bound.cElements = bounds.size() == 1 ? VectorSize(random) : FuzzRun::Between(random, 0, 12);
            bound.lLbound = FuzzRun::OneOf(random, kLowerBounds);
        }
        // The list keeps the array alive after the return, since the variant holds only a raw
        // pointer to it.
        arrays.push_back(std::make_unique<GuardedArray>(bounds));
        GuardedArray& array = *arrays.back();
        for (DWORD i = 0; i < array.Size(); ++i) array.Data()[i] = static_cast<BYTE>(random());
        V_VT(&offer.value) = VT_ARRAY | VT_UI1;
        V_ARRAY(&offer.value) = array.Get();
    }
    else if (form == 5)
    {
        V_VT(&offer.value) = VT_ARRAY | VT_UI1;  // no array at all
    }
    else if (form == 6)
    {
        offer.value = pool.Array(random);
        V_VT(&offer.value) = VT_ARRAY | VT_UI1;  // the elements are read as bytes
    }
    else
    {
        offer.value = pool.Any(random);
    }
    // Judged by the final value, not by the form: a null array fails on the pointer, a
    // by-reference one on the type, and a pool value that happens to fit counts as taken.
    offer.bTaken = V_VT(&offer.value) == (VT_ARRAY | VT_UI1) && V_ARRAY(&offer.value);
    // Copied before the put, so the expectation does not depend on what the put does with the
    // array.
    if (offer.bTaken) offer.bytes = DescribedBytes(V_ARRAY(&offer.value));
    return offer;
}

// The table a put of these bytes leaves: whole entries, the rest zero.
std::vector<BYTE> PaletteOf(const std::vector<BYTE>& bytes)
{
    std::vector<BYTE> palette(kPaletteBytes, 0);
    // Cuts to whole entries, then to the table: 42 bytes give 40, 3 give none and 1028 give 1024.
    const size_t cb = std::min(bytes.size() / sizeof(RGBQUAD) * sizeof(RGBQUAD), kPaletteBytes);
    if (cb) std::memcpy(palette.data(), bytes.data(), cb);
    return palette;
}

std::vector<BYTE> PaletteItem(IMFMediaType* pType)
{
    UINT32 cb = 0;
    // A missing item reads as empty, which is also what RunCase expects where no palette applies.
    if (FAILED(pType->GetBlobSize(MF_MT_PALETTE, &cb))) return {};
    std::vector<BYTE> palette(cb);
    EXPECT_EQ(S_OK, pType->GetBlob(MF_MT_PALETTE, palette.data(), cb, &cb));
    return palette;
}

// The order matters: RunCase draws from the whole range and takes kInputSet or above to mean that
// the input is set.
enum Stage { kNoTypes, kInputSet, kBothSet };

struct Tally
{
    int cPuts = 0, cTaken = 0, cFrames = 0, cChanges = 0;
};

void RunCase(std::mt19937& random, Tally& tally)
{
    const GUID& subtype = *FuzzRun::OneOf(random, kSubtypes);
    const UINT32 width = FuzzRun::Between(random, 1, 16), height = FuzzRun::Between(random, 1, 8);
    const Stage stage = static_cast<Stage>(FuzzRun::Between(random, kNoTypes, kBothSet));
    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
    ComPtr<IQxFVCallback> pAutomation;
    ASSERT_EQ(S_OK, pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(pAutomation.put())));
    if (stage >= kInputSet) { ASSERT_EQ(S_OK, pTransform->SetInputType(0, MakeVideoType(subtype, width, height).Get(), 0)); }
    if (stage == kBothSet) { ASSERT_EQ(S_OK, pTransform->SetOutputType(0, MakeVideoType(subtype, width, height).Get(), 0)); }

    VariantPool pool(nullptr);
    std::vector<std::unique_ptr<GuardedArray>> arrays;
    std::vector<BYTE> palette;  // empty while none was taken
    bool bChangeAsked = false;
    for (UINT32 n = FuzzRun::Between(random, 1, 3); n > 0; --n)
    {
        const Offer offer = RandomOffer(random, pool, arrays);
        const HRESULT hr = pAutomation->put_OutputPalette(offer.value);
        ++tally.cPuts;
        if ((V_VT(&offer.value) & VT_ARRAY) && !(V_VT(&offer.value) & VT_BYREF) && V_ARRAY(&offer.value))
        {
            EXPECT_EQ(0u, V_ARRAY(&offer.value)->cLocks) << "array left locked";
        }
        if (!offer.bTaken)
        {
            EXPECT_EQ(E_INVALIDARG, hr) << "type " << V_VT(&offer.value);
            continue;
        }
        ASSERT_EQ(S_OK, hr) << offer.bytes.size() << " bytes";
        ++tally.cTaken;
        palette = PaletteOf(offer.bytes);
        // Only an 8-bit output carries a palette.
        bChangeAsked = bChangeAsked || (stage == kBothSet && subtype == MFVideoFormat_RGB8);
    }
    if (stage == kNoTypes) return;

    ComPtr<IMFMediaType> pOffered;
    ASSERT_EQ(S_OK, pTransform->GetOutputAvailableType(0, 0, pOffered.put()));
    const std::vector<BYTE> expected = subtype == MFVideoFormat_RGB8 ? palette : std::vector<BYTE>();
    EXPECT_EQ(expected, PaletteItem(pOffered.Get()));

    const DWORD cbImage = DibImageSize(subtype, width, height);
    ComPtr<IMFSample> pInput = PlacedBuffer::CreateGuardedSample(cbImage, cbImage);
    ComPtr<IMFSample> pOutput = PlacedBuffer::CreateGuardedSample(cbImage, 0);
    ASSERT_TRUE(pInput && pOutput);
    if (stage == kInputSet) { ASSERT_EQ(S_OK, pTransform->SetOutputType(0, pOffered.Get(), 0)); }
    HRESULT hr = PushFrame(pTransform.Get(), pInput.Get(), pOutput.Get());
    if (bChangeAsked)
    {
        ++tally.cChanges;
        EXPECT_EQ(MF_E_TRANSFORM_STREAM_CHANGE, hr);
        ASSERT_EQ(S_OK, pTransform->SetOutputType(0, pOffered.Get(), 0));
        hr = PullFrame(pTransform.Get(), pOutput.Get());
    }
    EXPECT_EQ(S_OK, hr);
    if (hr == S_OK) ++tally.cFrames;
    ComPtr<IMFMediaType> pCurrent;
    ASSERT_EQ(S_OK, pTransform->GetOutputCurrentType(0, pCurrent.put()));
    if (stage == kInputSet || bChangeAsked) { EXPECT_EQ(expected, PaletteItem(pCurrent.Get())); }
}

TEST(PaletteFuzz, RandomValuesThenOfferedTypeAndFrame)
{
    Tally tally;
    // A failed assertion in RunCase ends that case only; the next seed still runs.
    const int cCases = FuzzRun::Cases("PaletteFuzz", 20000, 1500, [&tally](std::mt19937& random, uint32_t seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        RunCase(random, tally);
    });
    std::printf("palettes: %d cases, %d puts, %d taken, %d format changes, %d frames delivered\n", cCases,
                tally.cPuts, tally.cTaken, tally.cChanges, tally.cFrames);
}
}
