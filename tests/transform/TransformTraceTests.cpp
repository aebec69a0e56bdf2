// What a trace file tells once a user switches tracing on: every entry point
// with its arguments and result at the verbose level, and the place where a
// failing operation gave up.
#include "transform/TransformFixture.h"
#include "diagnostics/CTraceLog.h"
#include "diagnostics/CTraceLogLink.h"
#include "diagnostics/Trace.h"
#include "diagnostics/TraceFile.h"
#include "support/FramePush.h"
#include "support/LinkedTransform.h"
#include "support/OwnerThread.h"
#include "support/TestCallback.h"

#include <uuids.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace
{
// This program's own trace (the transform is made from the linked code, so
// its flag word is the one set here), written to a temporary file.
class TraceToFile
{
public:
    explicit TraceToFile(DWORD dwFlags) : m_dwSavedFlags(g_dwTraceFlags)
    {
        WCHAR wszTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, wszTemp);
        GetTempFileNameW(wszTemp, L"qxv", 0, m_wszFile);
        SetTraceFileForTesting(m_wszFile);
        g_dwTraceFlags = dwFlags;
    }
    ~TraceToFile()
    {
        g_dwTraceFlags = m_dwSavedFlags;
        DeleteFileW(m_wszFile);
    }

    std::string Text()
    {
        Trace("\nend of test\n");  // attaches the logger even when nothing else was traced
        if (CTraceLog* pLog = TheTraceLogLink().Logger()) pLog->Flush(false);
        std::ifstream file(m_wszFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    DWORD m_dwSavedFlags;
    WCHAR m_wszFile[MAX_PATH] = {};
};

// A type whose height the frame description cannot carry.
ComPtr<IMFMediaType> TallType()
{
    ComPtr<IMFMediaType> pType = MakeVideoType(MFVideoFormat_RGB32, 16, 16);
    pType->SetUINT64(MF_MT_FRAME_SIZE, (16ull << 32) | 0x80000000u);
    return pType;
}

struct TraceLevelCase
{
    const char* name;
    DWORD dwFlags;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

class TraceLevelTest : public testing::TestWithParam<TraceLevelCase> {};

TEST_P(TraceLevelTest, EntryPointsAndFailurePlaces)
{
    const TraceLevelCase& c = GetParam();
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform();
    ASSERT_TRUE(pTransform);
    TraceToFile trace(c.dwFlags);

    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, pTransform->SetInputType(0, TallType().Get(), 0));
    DWORD dwStatus = 0;
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, pTransform->GetInputStatus(3, &dwStatus));
    MFT_OUTPUT_DATA_BUFFER buffer = {};
    EXPECT_EQ(E_INVALIDARG, pTransform->ProcessOutput(0, 1, &buffer, &dwStatus));

    const std::string text = trace.Text();
    for (const std::string& piece : c.present) EXPECT_NE(std::string::npos, text.find(piece)) << piece << "\n" << text;
    for (const std::string& piece : c.absent) EXPECT_EQ(std::string::npos, text.find(piece)) << piece << "\n" << text;
}

const std::string kSetInputCall = "SetInputType (stream = 0, type = ";
const std::string kSetInputResult = "SetInputType -> 0xC00D36B4";
const std::string kStatusCall = "GetInputStatus (stream = 3, ";
const std::string kStatusResult = "GetInputStatus -> 0xC00D36B3";
const std::string kOutputCall = "ProcessOutput (flags = 0x0, count = 1, ";
const std::string kOutputResult = "ProcessOutput -> 0x80070057";
const std::string kFailurePlace = "VideoTypeRules.cpp(";

const TraceLevelCase kLevels[] = {
    { "Verbose", TRACE_ENABLE | TRACE_VERBOSE | TRACE_FILE,
      { kSetInputCall, kSetInputResult, kStatusCall, kStatusResult, kOutputCall, kOutputResult, kFailurePlace }, {} },
    { "FailuresOnly", TRACE_ENABLE | TRACE_FILE, { kFailurePlace, "failed, hr = 0xC00D36B4" },
      { kSetInputCall, kSetInputResult, kStatusCall } },
    { "VerboseWithoutEnable", TRACE_VERBOSE | TRACE_FILE, {}, { kSetInputCall, kFailurePlace, "end of test" } },
};

INSTANTIATE_TEST_SUITE_P(Levels, TraceLevelTest, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<TraceLevelCase>& info) { return info.param.name; });

// An output type that does not fit the input type: the host hears
// MF_E_INVALIDMEDIATYPE, whatever the reason, and the trace names the reason.
struct MismatchTraceCase
{
    const char* name;
    void (*pfnAlterOutput)(IMFMediaType* pType);  // of a copy of the input type
    const char* pszCause;
};

class MismatchTraceTest : public testing::TestWithParam<MismatchTraceCase> {};

TEST_P(MismatchTraceTest, TraceNamesWhatDiffers)
{
    const MismatchTraceCase& c = GetParam();
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform();
    ASSERT_TRUE(pTransform);
    ComPtr<IMFMediaType> pIn = MakeVideoType(MFVideoFormat_RGB24, 64, 48);
    ASSERT_EQ(S_OK, pTransform->SetInputType(0, pIn.Get(), 0));
    ComPtr<IMFMediaType> pOut = MakeVideoType(MFVideoFormat_RGB24, 64, 48);
    c.pfnAlterOutput(pOut.Get());
    TraceToFile trace(TRACE_ENABLE | TRACE_FILE);

    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, pTransform->SetOutputType(0, pOut.Get(), 0));

    const std::string text = trace.Text();
    EXPECT_NE(std::string::npos, text.find(std::string(c.pszCause) + " failed, hr = 0x")) << text;
    EXPECT_EQ(std::string::npos, text.find("hr = 0x80004005")) << "a bare E_FAIL says nothing\n" << text;
}

const MismatchTraceCase kMismatchTraces[] = {
    { "Subtype", [](IMFMediaType* p) { p->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32); },
      "inMajor != outMajor || inSub != outSub" },
    { "Width", [](IMFMediaType* p) { MFSetAttributeSize(p, MF_MT_FRAME_SIZE, 65, 48); },
      "inWidth != outWidth || inHeight != outHeight" },
    { "FormatType", [](IMFMediaType* p) { p->SetGUID(MF_MT_AM_FORMAT_TYPE, FORMAT_VideoInfo2); },
      "inFormat != outFormat" },
    // The output's sample is larger than the working buffer the input gives.
    { "SampleSize", [](IMFMediaType* p) { p->SetUINT32(MF_MT_SAMPLE_SIZE, 64 * 48 * 3 + 4); },
      "!FormatsFit(m_inFormat, format)" },
    // A read that fails inside the match: its own failure comes first.
    { "NoFrameSize", [](IMFMediaType* p) { p->DeleteItem(MF_MT_FRAME_SIZE); },
      "output.GetFrameDimensions(&outWidth, &outHeight)" },
};

INSTANTIATE_TEST_SUITE_P(Mismatches, MismatchTraceTest, testing::ValuesIn(kMismatchTraces),
                         [](const testing::TestParamInfo<MismatchTraceCase>& info) { return info.param.name; });

// The named trace points, word for word: people search traces for them. The
// enumeration probe is traced before its arguments are checked.
TEST(TracePoints, TypeEnumerationAndTypeMatch)
{
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform();
    ASSERT_TRUE(pTransform);
    ComPtr<IMFMediaType> pIn = MakeVideoType(MFVideoFormat_RGB24, 64, 48);
    ASSERT_EQ(S_OK, pTransform->SetInputType(0, pIn.Get(), 0));
    TraceToFile trace(TRACE_ENABLE | TRACE_FILE);

    ComPtr<IMFMediaType> pType;
    EXPECT_EQ(S_OK, pTransform->GetInputAvailableType(0, 3, pType.put()));
    EXPECT_EQ(E_INVALIDARG, pTransform->GetInputAvailableType(0, 1, nullptr));
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, pTransform->GetInputAvailableType(2, 0, pType.put()));
    EXPECT_EQ(S_OK, pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB24, 64, 48).Get(), 0));

    const std::string text = trace.Text();
    for (const char* pszLine : { "GetInputAvailableType (stream = 0, type index = 3)",
                                 "GetInputAvailableType (stream = 0, type index = 1)",
                                 "GetInputAvailableType (stream = 2, type index = 0)", "CCallback::CheckTransform" })
        EXPECT_NE(std::string::npos, text.find(pszLine)) << pszLine << "\n" << text;
}

// A linked transform, negotiated for small RGB32 frames, that pushes frames
// stamped with their number as the time.
class FramePusher
{
public:
    static const UINT32 kFrameBytes = 8 * 4 * 4;

    FramePusher() : m_pTransform(CreateLinkedTransform())
    {
        if (!m_pTransform) return;
        m_pTransform->GetAttributes(m_pStore.put());
        m_pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, 8, 4).Get(), 0);
        m_pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, 8, 4).Get(), 0);
    }

    // On the calling thread, which owns the dispatcher.
    void Bind(IUnknown* pObject, bool bCallInSameThread)
    {
        m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, bCallInSameThread ? 1 : 0);
        m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pObject);
    }

    HRESULT Push(LONGLONG rtTime, DWORD cbOutput = kFrameBytes)
    {
        ComPtr<IMFSample> pInput = MakeSample(PatternBytes(kFrameBytes, 1));
        pInput->SetSampleTime(rtTime);
        return PushFrame(m_pTransform.Get(), pInput.Get(), MakeEmptySample(cbOutput).Get());
    }

    ComPtr<IMFTransform> m_pTransform;
    ComPtr<IMFAttributes> m_pStore;
};

struct FateCase
{
    const char* name;
    // Binds and pushes frames, each stamped with its number as its time.
    std::function<void(FramePusher&, TestCallback*)> run;
    std::vector<std::string> lines;
};

class FrameFateTest : public testing::TestWithParam<FateCase> {};

// Every frame that does not pass through the callback says why, by its time.
TEST_P(FrameFateTest, VerboseTraceNamesTheReason)
{
    const FateCase& c = GetParam();
    FramePusher pusher;
    ASSERT_TRUE(pusher.m_pTransform && pusher.m_pStore);
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    TraceToFile trace(TRACE_ENABLE | TRACE_VERBOSE | TRACE_FILE);
    c.run(pusher, pCallback.Get());
    const std::string text = trace.Text();
    for (const std::string& line : c.lines) EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}

const FateCase kFates[] = {
    {"AnsweredDrop",
     [](FramePusher& p, TestCallback* pCallback) {
         pCallback->SetAnswers({VDCALBK_ERR_OK, VDCALBK_ERR_DROP});
         p.Bind(pCallback->Unknown(), false);
         p.Push(1);
         p.Push(2);
     },
     {"frame at 2 dropped: the callback answered drop"}},
    {"CallbackFailed",
     [](FramePusher& p, TestCallback* pCallback) {
         pCallback->SetResult(E_FAIL);
         p.Bind(pCallback->Unknown(), false);
         p.Push(3);
     },
     {"frame at 3 lost: the callback answered a failure (hr = 0x80004005)"}},
    {"CopyFailed",
     [](FramePusher& p, TestCallback* pCallback) {
         p.Bind(pCallback->Unknown(), false);
         p.Push(4, 1);
     },
     {"frame at 4 lost: a copy of the frame failed (hr = 0xC00D36B1)"}},
    {"WaitedOutThenBusy",
     [](FramePusher& p, TestCallback* pCallback) {
         OwnerThread owner;
         owner.Run([&] { p.Bind(pCallback->Unknown(), true); });
         owner.Block();
         p.Push(5);
         p.Push(6);
         // The owner takes the call withdrawn from frame 5: the application never sees it.
         owner.Unblock();
         owner.Run([] {});
         EXPECT_EQ(0u, pCallback->CallCount());
     },
     {"frame at 5 dropped: the hand-off to the owning thread waited out its 500 ms",
      "frame at 6 dropped: the callback was busy with an earlier frame"}},
    {"OwnerEnded",
     [](FramePusher& p, TestCallback* pCallback) {
         {
             OwnerThread owner;
             owner.Run([&] { p.Bind(pCallback->Unknown(), true); });
         }
         p.Push(7);
     },
     {"frame at 7 dropped: the owning thread has ended"}},
};

INSTANTIATE_TEST_SUITE_P(Fates, FrameFateTest, testing::ValuesIn(kFates),
                         [](const testing::TestParamInfo<FateCase>& info) { return info.param.name; });
}
