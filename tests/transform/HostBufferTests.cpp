// Frames in the host's buffers of every kind: memory buffers, and 2-D buffers
// top-down, bottom-up and with rows wider than the image, on the input side,
// the output side or both. Every row of the image arrives exact, in the right
// place, with or without a callback, whatever the types' row orders; the
// callback sees one contiguous frame in the output's order; a buffer too small
// for the frame fails it and nothing is touched outside the buffers.
#include "transform/TransformFixture.h"
#include "transform/PitchedBuffer.h"
#include "support/TestCallback.h"

#include "QxFVCallback.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
const UINT32 kWidth = 7, kHeight = 5;  // odd: the platform's 2-D rows are wider than the DIB rows
const BYTE kInputGap = 0xEE, kOutputFill = 0xCD;
// The project's own 2-D buffer is bottom-up with this much beyond each row.
const LONG kOwnPad = 12;

enum class Memory { Flat, TopDown2D, BottomUp2D, Lock2DOnly };
enum class Side { Input, Output, Both };
enum class Pair { BottomUp, TopDown, Flipped };  // the input's and the output's row orders

const char* const kMemoryNames[] = { "Flat", "TopDown2D", "BottomUp2D", "Lock2DOnly" };
const char* const kSideNames[] = { "Input", "Output", "Both" };
const char* const kPairNames[] = { "BottomUp", "TopDown", "Flipped" };

struct SubtypeRow
{
    const char* name;
    const GUID* pSubtype;
};

const SubtypeRow kSubtypes[] = {
    { "Rgb32", &MFVideoFormat_RGB32 },
    { "Rgb24", &MFVideoFormat_RGB24 },
    { "Rgb8", &MFVideoFormat_RGB8 },
    { "Rgb555", &MFVideoFormat_RGB555 },
};

struct HostBufferCase
{
    std::string name;
    const GUID* pSubtype;
    Memory memory;
    Side side;
    Pair pair;
    bool bCallback;
};

void PrintTo(const HostBufferCase& c, std::ostream* os) { *os << c.name; }

UINT32 RowBytes(const GUID& subtype) { return DibImageSize(subtype, kWidth, 1); }

// The image, top row first, built apart from any layout.
std::vector<BYTE> Image(const GUID& subtype) { return PatternBytes(RowBytes(subtype) * kHeight, 7); }

// The image as a memory buffer holds it for a type of that row order.
std::vector<BYTE> Contiguous(const std::vector<BYTE>& image, UINT32 cbRow, bool bTopDown)
{
    return bTopDown ? image : FlippedRows(image, cbRow);
}

// One host buffer of the case's kind with the frame's rows at their places
// (or, for an output, every byte set to kOutputFill), and how to read it back.
class HostBuffer
{
public:
    HostBuffer(const GUID& subtype, Memory memory, bool bTopDownType, const std::vector<BYTE>* pImage)
        : m_cbRow(RowBytes(subtype)), m_memory(memory), m_bTopDownType(bTopDownType)
    {
        const BYTE fill = pImage ? kInputGap : kOutputFill;
        switch (memory)
        {
        case Memory::Flat:
            m_pSample = pImage ? MakeSample(Contiguous(*pImage, m_cbRow, bTopDownType))
                               : MakeSample(std::vector<BYTE>(m_cbRow * kHeight, fill));
            return;
        case Memory::TopDown2D:
        case Memory::BottomUp2D:
            MFCreate2DMediaBuffer(kWidth, kHeight, subtype.Data1, memory == Memory::BottomUp2D, m_pBuffer.put());
            break;
        case Memory::Lock2DOnly:
            m_pOwn = PitchedBuffer::Create(-static_cast<LONG>(m_cbRow) - kOwnPad, kHeight, m_cbRow * kHeight, fill);
            m_pBuffer = m_pOwn.Get();
            break;
        }
        if (!m_pBuffer) return;
        Rows rows = LockRows();
        if (!rows.pScan0) return;
        for (UINT32 y = 0; y < kHeight; ++y)
        {
            BYTE* pRow = rows.pScan0 + static_cast<ptrdiff_t>(y) * rows.lPitch;
            std::memset(pRow, fill, Magnitude(rows.lPitch));
            if (pImage) std::memcpy(pRow, pImage->data() + y * m_cbRow, m_cbRow);
        }
        UnlockRows();
        MFCreateSample(m_pSample.put());
        m_pSample->AddBuffer(m_pBuffer.Get());
    }

    IMFSample* Sample() const { return m_pSample.Get(); }
    PitchedBuffer* Own() const { return m_pOwn.Get(); }

    // The image that the buffer holds, top row first; every byte of a 2-D
    // row beyond the image must still be kOutputFill.
    void ExpectImage(const std::vector<BYTE>& image) const
    {
        if (m_memory == Memory::Flat)
        {
            EXPECT_EQ(Contiguous(image, m_cbRow, m_bTopDownType), SampleBytes(m_pSample.Get()));
            return;
        }
        Rows rows = const_cast<HostBuffer*>(this)->LockRows();
        ASSERT_NE(nullptr, rows.pScan0);
        for (UINT32 y = 0; y < kHeight; ++y)
        {
            const BYTE* pRow = rows.pScan0 + static_cast<ptrdiff_t>(y) * rows.lPitch;
            EXPECT_EQ(0, std::memcmp(image.data() + y * m_cbRow, pRow, m_cbRow)) << "row " << y;
            for (size_t i = m_cbRow; i < Magnitude(rows.lPitch); ++i)
            {
                if (pRow[i] != kOutputFill) { ADD_FAILURE() << "row " << y << " byte " << i << " beyond the image"; break; }
            }
        }
        const_cast<HostBuffer*>(this)->UnlockRows();
        DWORD cbCurrent = 0;
        EXPECT_EQ(S_OK, m_pBuffer->GetCurrentLength(&cbCurrent));
        EXPECT_EQ(m_cbRow * kHeight, cbCurrent);
    }

private:
    struct Rows
    {
        BYTE* pScan0 = nullptr;
        LONG lPitch = 0;
    };

    static size_t Magnitude(LONG lPitch) { return static_cast<size_t>(lPitch < 0 ? -lPitch : lPitch); }

    Rows LockRows()
    {
        Rows rows;
        ComPtr<IMF2DBuffer> p2D;
        if (FAILED(m_pBuffer->QueryInterface(IID_PPV_ARGS(p2D.put()))) || FAILED(p2D->Lock2D(&rows.pScan0, &rows.lPitch)))
            return {};
        return rows;
    }

    void UnlockRows()
    {
        ComPtr<IMF2DBuffer> p2D;
        if (SUCCEEDED(m_pBuffer->QueryInterface(IID_PPV_ARGS(p2D.put())))) p2D->Unlock2D();
    }

    UINT32 m_cbRow;
    Memory m_memory;
    bool m_bTopDownType;
    ComPtr<IMFMediaBuffer> m_pBuffer;
    ComPtr<PitchedBuffer> m_pOwn;
    ComPtr<IMFSample> m_pSample;
};

class HostBufferTest : public TransformTest, public testing::WithParamInterface<HostBufferCase> {};

TEST_P(HostBufferTest, EveryRowArrivesExact)
{
    const HostBufferCase& c = GetParam();
    const bool bInTopDown = c.pair == Pair::TopDown;
    const bool bOutTopDown = c.pair != Pair::BottomUp;
    ASSERT_EQ(S_OK, m_pTransform->SetInputType(0, MakeVideoType(*c.pSubtype, kWidth, kHeight,
                                                                bInTopDown ? RowOrder::TopDown : RowOrder::BottomUp).Get(), 0));
    ASSERT_EQ(S_OK, m_pTransform->SetOutputType(0, MakeVideoType(*c.pSubtype, kWidth, kHeight,
                                                                 bOutTopDown ? RowOrder::TopDown : RowOrder::BottomUp).Get(), 0));
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    if (c.bCallback)
    {
        ComPtr<IMFAttributes> pStore;
        ASSERT_EQ(S_OK, m_pTransform->GetAttributes(pStore.put()));
        ASSERT_EQ(S_OK, pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0));
        ASSERT_EQ(S_OK, pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown()));
    }

    const std::vector<BYTE> image = Image(*c.pSubtype);
    const Memory inMemory = c.side == Side::Output ? Memory::Flat : c.memory;
    const Memory outMemory = c.side == Side::Input ? Memory::Flat : c.memory;
    HostBuffer input(*c.pSubtype, inMemory, bInTopDown, &image);
    HostBuffer output(*c.pSubtype, outMemory, bOutTopDown, nullptr);
    ASSERT_NE(nullptr, input.Sample());
    ASSERT_NE(nullptr, output.Sample());

    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, input.Sample(), 0));
    ASSERT_EQ(S_OK, Deliver(output.Sample()));
    output.ExpectImage(image);

    if (c.bCallback)
    {
        const std::vector<CallRecord> calls = pCallback->Calls();
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(bOutTopDown ? 1 : 0, calls[0].bTopDown);
        EXPECT_EQ(Contiguous(image, RowBytes(*c.pSubtype), bOutTopDown), calls[0].pixels);
    }
    for (const HostBuffer* pBuffer : { &input, &output })
    {
        if (!pBuffer->Own()) continue;
        EXPECT_EQ(0, pBuffer->Own()->LockCalls());
        EXPECT_EQ(0, pBuffer->Own()->Locks2DHeld());
    }
}

std::vector<HostBufferCase> AllCases()
{
    std::vector<HostBufferCase> cases;
    for (const SubtypeRow& subtype : kSubtypes)
        for (int memory = 0; memory < 4; ++memory)
            for (int side = 0; side < 3; ++side)
            {
                // Memory buffers on both sides are the whole of the flat case.
                if (memory == 0 && side != 2) continue;
                for (int pair = 0; pair < 3; ++pair)
                    for (int callback = 0; callback < 2; ++callback)
                    {
                        HostBufferCase c;
                        c.name = std::string(subtype.name) + "_" + kMemoryNames[memory] + "_" + kSideNames[side] + "_"
                                 + kPairNames[pair] + (callback ? "_Callback" : "_Direct");
                        c.pSubtype = subtype.pSubtype;
                        c.memory = static_cast<Memory>(memory);
                        c.side = static_cast<Side>(side);
                        c.pair = static_cast<Pair>(pair);
                        c.bCallback = callback != 0;
                        cases.push_back(c);
                    }
            }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Buffers, HostBufferTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<HostBufferCase>& info) { return info.param.name; });

// A 2-D buffer too small for the frame fails it with MF_E_BUFFERTOOSMALL, on
// either side, and the input is consumed; the output's memory is not touched.
const UINT32 kShortWidth = 20, kShortHeight = 6;  // RGB32: rows of 80 bytes

struct ShortCase
{
    const char* name;
    bool bOutput;
    bool bOwn;          // the project's own buffer (Lock2D only), else the platform's
    UINT32 width;       // the platform buffer's own size
    UINT32 height;
    LONG lPitch;        // the own buffer's
    DWORD cbContiguous; // the own buffer's
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

// The whole memory of a buffer: the platform's through Lock2DSize, the own one's directly.
std::vector<BYTE> MemoryOf(IMFMediaBuffer* pBuffer, bool bOwn, BYTE fill = 0, bool bFill = false)
{
    if (bOwn) return static_cast<PitchedBuffer*>(pBuffer)->Bytes();
    ComPtr<IMF2DBuffer2> p2D;
    if (FAILED(pBuffer->QueryInterface(IID_PPV_ARGS(p2D.put())))) return {};
    BYTE *pScan0 = nullptr, *pStart = nullptr;
    LONG lPitch = 0;
    DWORD cb = 0;
    if (FAILED(p2D->Lock2DSize(MF2DBuffer_LockFlags_ReadWrite, &pScan0, &lPitch, &pStart, &cb))) return {};
    if (bFill) std::memset(pStart, fill, cb);
    std::vector<BYTE> bytes(pStart, pStart + cb);
    p2D->Unlock2D();
    return bytes;
}

ComPtr<IMFSample> ShortSample(const ShortCase& c, ComPtr<IMFMediaBuffer>& pBuffer)
{
    if (c.bOwn) pBuffer = PitchedBuffer::Create(c.lPitch, kShortHeight, c.cbContiguous, kOutputFill).Get();
    else MFCreate2DMediaBuffer(c.width, c.height, MFVideoFormat_RGB32.Data1, TRUE, pBuffer.put());
    ComPtr<IMFSample> pSample;
    MFCreateSample(pSample.put());
    if (!pBuffer) return pSample;
    MemoryOf(pBuffer.Get(), c.bOwn, kOutputFill, true);
    pSample->AddBuffer(pBuffer.Get());
    return pSample;
}

class ShortTwoDTest : public TransformTest, public testing::WithParamInterface<ShortCase> {};

TEST_P(ShortTwoDTest, FailsTheFrame)
{
    const ShortCase& c = GetParam();
    Negotiate(MFVideoFormat_RGB32, kShortWidth, kShortHeight);
    const DWORD cbFrame = 80 * kShortHeight;
    ComPtr<IMFMediaBuffer> pBuffer;
    ComPtr<IMFSample> pShort = ShortSample(c, pBuffer);
    ASSERT_NE(nullptr, pBuffer.Get());
    ComPtr<IMFSample> pInput = c.bOutput ? MakeSample(PatternBytes(cbFrame, 2)) : pShort;
    ComPtr<IMFSample> pOutput = c.bOutput ? pShort : MakeEmptySample(cbFrame);

    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, pInput.Get(), 0));
    EXPECT_EQ(MF_E_BUFFERTOOSMALL, Deliver(pOutput.Get()));
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, Deliver(pOutput.Get()));
    if (c.bOwn)
    {
        auto* pOwn = static_cast<PitchedBuffer*>(pBuffer.Get());
        EXPECT_EQ(0, pOwn->Locks2DHeld());
        EXPECT_EQ(0, pOwn->LockCalls());
    }
    const std::vector<BYTE> memory = MemoryOf(pBuffer.Get(), c.bOwn);
    ASSERT_FALSE(memory.empty());
    EXPECT_EQ(std::vector<BYTE>(memory.size(), kOutputFill), memory) << "the buffer was written";
}

const ShortCase kShortCases[] = {
    { "PlatformInputRowMissing", false, false, kShortWidth, kShortHeight - 1, 0, 0 },
    { "PlatformOutputRowMissing", true, false, kShortWidth, kShortHeight - 1, 0, 0 },
    { "PlatformInputPitchTooNarrow", false, false, 10, kShortHeight * 3, 0, 0 },
    { "PlatformOutputPitchTooNarrow", true, false, 10, kShortHeight * 3, 0, 0 },
    { "Lock2DOnlyInputPitchTooNarrow", false, true, 0, 0, -76, 80 * kShortHeight },
    { "Lock2DOnlyOutputPitchTooNarrow", true, true, 0, 0, 76, 80 * kShortHeight },
    { "Lock2DOnlyInputContiguousShort", false, true, 0, 0, -96, 80 * kShortHeight - 1 },
    { "Lock2DOnlyOutputContiguousShort", true, true, 0, 0, 96, 80 * kShortHeight - 1 },
};

INSTANTIATE_TEST_SUITE_P(Buffers, ShortTwoDTest, testing::ValuesIn(kShortCases),
                         [](const testing::TestParamInfo<ShortCase>& info) { return info.param.name; });
}
