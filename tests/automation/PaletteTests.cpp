// The OutputPalette property: what it takes, the palette the offered 8-bit
// type then carries, and the format change it asks the host for.
#include "automation/AutomationFixture.h"
#include "support/HookedMediaType.h"

#include <cstring>

namespace
{
const UINT32 kWidth = 8, kHeight = 4, kFrameBytes = 8 * 4;

std::vector<BYTE> Counting(size_t cb)
{
    std::vector<BYTE> bytes(cb);
    for (size_t i = 0; i < cb; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 1);
    return bytes;
}

class PaletteTest : public AutomationTest
{
protected:
    void SetInputType() { ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, Rgb8().Get(), 0)); }
    static ComPtr<IMFMediaType> Rgb8() { return MakeVideoType(MFVideoFormat_RGB8, kWidth, kHeight); }

    HRESULT PutPalette(const std::vector<BYTE>& bytes, LONG lLbound = 0)
    {
        CVariant value;
        MakeByteArray(bytes, &value, lLbound);
        return m_pAutomation->put_OutputPalette(value.Get());
    }

    // The palette of the offered output type: empty when it carries none.
    std::vector<BYTE> OfferedPalette()
    {
        ComPtr<IMFMediaType> pType;
        EXPECT_EQ(S_OK, m_pTransform->GetOutputAvailableType(0, 0, pType.put()));
        if (!pType) return {};
        UINT32 cb = 0;
        if (FAILED(pType->GetBlobSize(MF_MT_PALETTE, &cb))) return {};
        std::vector<BYTE> palette(cb);
        EXPECT_EQ(S_OK, pType->GetBlob(MF_MT_PALETTE, palette.data(), cb, &cb));
        return palette;
    }

    HRESULT ProcessInput() { return m_pTransform->ProcessInput(0, MakeSample(PatternBytes(kFrameBytes, 3)).Get(), 0); }
};

struct SizeCase
{
    const char* name;
    size_t cbArray;
    size_t cEntriesTaken;
    LONG lLbound;  // where the array's indices start
};

TEST_F(PaletteTest, ArraySizeDecidesHowManyEntriesAreTaken)
{
    const SizeCase cases[] = {
        { "whole palette", 1024, 256, 0 },
        { "ten entries", 40, 10, 0 },
        { "less than one entry", 2, 0, 0 },
        { "ten and a half entries", 42, 10, 0 },
        { "longer than a palette", 2000, 256, 0 },
        { "empty", 0, 0, 0 },
        { "negative lower bound", 40, 10, -512 },
        { "lower bound one", 1024, 256, 1 },
        { "last index the largest LONG", 1024, 256, 0x7FFFFC00 },
        { "last index past the largest LONG", 1024, 256, 0x7FFFFF00 },
    };
    SetInputType();
    // Every put replaces the whole table, so start from a full one each time.
    const std::vector<BYTE> full(1024, 0xEE);
    for (const SizeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, PutPalette(full));
        const std::vector<BYTE> bytes = Counting(c.cbArray);
        ASSERT_EQ(S_OK, PutPalette(bytes, c.lLbound));

        std::vector<BYTE> expected(1024, 0);
        std::memcpy(expected.data(), bytes.data(), 4 * c.cEntriesTaken);
        EXPECT_EQ(expected, OfferedPalette());
    }
}

TEST_F(PaletteTest, OtherValueTypesAreRefused)
{
    SetInputType();
    ASSERT_EQ(S_OK, PutPalette(Counting(1024)));

    SAFEARRAY* pIntegers = SafeArrayCreateVector(VT_I4, 0, 256);
    struct Case
    {
        const char* name;
        VARIANT value;
    } cases[] = {
        { "array of 32-bit integers", {} }, { "single byte", {} }, { "empty", {} },
        { "byte array by reference", {} }, { "byte array without an array", {} },
    };
    V_VT(&cases[0].value) = VT_ARRAY | VT_I4;
    V_ARRAY(&cases[0].value) = pIntegers;
    V_VT(&cases[1].value) = VT_UI1;
    V_UI1(&cases[1].value) = 5;
    V_VT(&cases[2].value) = VT_EMPTY;
    SAFEARRAY* pBytes = SafeArrayCreateVector(VT_UI1, 0, 1024);
    V_VT(&cases[3].value) = VT_ARRAY | VT_UI1 | VT_BYREF;
    V_ARRAYREF(&cases[3].value) = &pBytes;
    V_VT(&cases[4].value) = VT_ARRAY | VT_UI1;
    V_ARRAY(&cases[4].value) = nullptr;

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(E_INVALIDARG, m_pAutomation->put_OutputPalette(c.value));
        EXPECT_EQ(Counting(1024), OfferedPalette());  // nothing changed
    }
    SafeArrayDestroy(pIntegers);
    SafeArrayDestroy(pBytes);
}

TEST_F(PaletteTest, GettersAlwaysFailAndLeaveTheValue)
{
    for (auto get : { &IQxFVCallback::get_InputPalette, &IQxFVCallback::get_OutputPalette })
    {
        VARIANT value;
        V_VT(&value) = VT_I4;
        V_I4(&value) = 77;
        EXPECT_EQ(E_INVALIDARG, (m_pAutomation.Get()->*get)(&value));
        EXPECT_EQ(VT_I4, V_VT(&value));
        EXPECT_EQ(77, V_I4(&value));
    }
}

TEST_F(PaletteTest, WithoutOutputTypeOnlyThePaletteChanges)
{
    SetInputType();
    ASSERT_EQ(S_OK, PutPalette(Counting(1024)));
    ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, Rgb8().Get(), 0));

    ASSERT_EQ(S_OK, ProcessInput());
    DWORD status = 0;
    EXPECT_EQ(S_OK, ProcessOutput(kFrameBytes, &status));
    EXPECT_EQ(0u, status & MFT_OUTPUT_DATA_BUFFER_FORMAT_CHANGE);
}

struct ChangeCase
{
    const char* name;
    bool bSampleHeld;
};

// The host is told of the change until it sets an output type again, which
// it may do while a sample is held; the held sample then goes on.
TEST_F(PaletteTest, FormatChangeLastsUntilTheOutputTypeIsSetAgain)
{
    const ChangeCase cases[] = { { "no sample held", false }, { "sample held", true } };
    for (const ChangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        Negotiate(MFVideoFormat_RGB8, kWidth, kHeight);
        if (c.bSampleHeld)
        {
            ASSERT_EQ(S_OK, ProcessInput());
        }

        const std::vector<BYTE> palette = Counting(1024);
        ASSERT_EQ(S_OK, PutPalette(palette));
        for (int i = 0; i < 3; ++i)
        {
            DWORD status = 0;
            EXPECT_EQ(MF_E_TRANSFORM_STREAM_CHANGE, ProcessOutput(kFrameBytes, &status));
            EXPECT_NE(0u, status & MFT_OUTPUT_DATA_BUFFER_FORMAT_CHANGE);
        }

        // The renegotiation: the offered type carries the new colours.
        ComPtr<IMFMediaType> pOffered;
        ASSERT_EQ(S_OK, m_pTransform->GetOutputAvailableType(0, 0, pOffered.put()));
        EXPECT_EQ(palette, OfferedPalette());
        ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, pOffered.Get(), 0));

        if (!c.bSampleHeld)
        {
            ASSERT_EQ(S_OK, ProcessInput());
        }
        DWORD status = 0;
        EXPECT_EQ(S_OK, ProcessOutput(kFrameBytes, &status));
        EXPECT_EQ(0u, status & MFT_OUTPUT_DATA_BUFFER_FORMAT_CHANGE);
        ComPtr<IMFMediaType> pCurrent;
        ASSERT_EQ(S_OK, m_pTransform->GetOutputCurrentType(0, pCurrent.put()));
        UINT32 cb = 0;
        EXPECT_EQ(S_OK, pCurrent->GetBlobSize(MF_MT_PALETTE, &cb));
        EXPECT_EQ(1024u, cb);
    }
}

// The host sets the type it was offered for the first palette; a second
// palette is put while that set is under way. The set answers the first
// change only: the second one is still asked for, and then offered.
TEST_F(PaletteTest, PalettePutDuringASetOfTheOutputTypeIsAskedForAgain)
{
    Negotiate(MFVideoFormat_RGB8, kWidth, kHeight);
    ASSERT_EQ(S_OK, PutPalette(Counting(1024)));
    ComPtr<IMFMediaType> pOffered;
    ASSERT_EQ(S_OK, m_pTransform->GetOutputAvailableType(0, 0, pOffered.put()));
    ComPtr<HookedMediaType> pSetting = HookedMediaType::Create(pOffered.Get());
    std::vector<BYTE> second(1024, 0x5A);
    HRESULT hrPut = E_FAIL;
    pSetting->Arm([&] { hrPut = PutPalette(second); });

    ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, pSetting.Get(), 0));
    EXPECT_EQ(S_OK, hrPut);
    ASSERT_EQ(S_OK, ProcessInput());
    DWORD status = 0;
    EXPECT_EQ(MF_E_TRANSFORM_STREAM_CHANGE, ProcessOutput(kFrameBytes, &status));
    EXPECT_EQ(second, OfferedPalette());

    ASSERT_EQ(S_OK, m_pTransform->GetOutputAvailableType(0, 0, pOffered.put()));
    ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, pOffered.Get(), 0));
    EXPECT_EQ(S_OK, ProcessOutput(kFrameBytes, &status));
}

struct OtherSubtypeCase
{
    const char* name;
    GUID subtype;
    UINT32 nBytesPerPixel;
};

// Only an 8-bit output carries a palette: on another stream a palette asks
// for no format change, and it is kept for when an 8-bit type is set.
TEST_F(PaletteTest, OtherSubtypesGoOnAndKeepThePaletteForLater)
{
    const OtherSubtypeCase cases[] = {
        { "RGB24", MFVideoFormat_RGB24, 3 },
        { "RGB32", MFVideoFormat_RGB32, 4 },
        { "RGB555", MFVideoFormat_RGB555, 2 },
    };
    for (const OtherSubtypeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        Negotiate(c.subtype, kWidth, kHeight);
        const std::vector<BYTE> palette = Counting(1024);
        ASSERT_EQ(S_OK, PutPalette(palette));
        EXPECT_TRUE(OfferedPalette().empty());

        const DWORD cbFrame = kWidth * kHeight * c.nBytesPerPixel;
        ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(cbFrame, 3)).Get(), 0));
        DWORD status = 0;
        EXPECT_EQ(S_OK, ProcessOutput(cbFrame, &status));
        EXPECT_EQ(0u, status & MFT_OUTPUT_DATA_BUFFER_FORMAT_CHANGE);

        Negotiate(MFVideoFormat_RGB8, kWidth, kHeight);
        EXPECT_EQ(palette, OfferedPalette());
    }
}

TEST_F(PaletteTest, NoPaletteHandedInOffersTheInputTypeAsItIs)
{
    SetInputType();
    EXPECT_TRUE(OfferedPalette().empty());
}
}
