// The transform inside the platform's pipeline on real files: each clip made
// by the build is opened by the source resolver, decoded by the platform, and
// converted to RGB by the converter the topology loader adds in front of the
// transform; the sample grabber gets what the transform hands on. The pixels
// at the sink are compared with ffmpeg's decode of the same frame. Clips of
// other rates, orders and sizes show that a frame at the sink is matched to
// its input by its time, and a long one that a session runs to its end.
#include "DecodedFrames.h"
#include "FrameMediaSource.h"
#include "InputTimeline.h"
#include "MediaFile.h"
#include "MediaSessionRunner.h"
#include "SampleGrabberCallback.h"
#include "StalledSession.h"
#include "TransformTap.h"

#include "platform/MFPlatform.h"
#include "support/ComponentDll.h"
#include "support/StreamingBinding.h"
#include "support/UserCallbackObject.h"
#include "util/CriticalSection.h"

#include "QxFVCallback.h"

#include <gtest/gtest.h>

#include <mfapi.h>
#include <mfreadwrite.h>
#include <mferror.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
const UINT32 kWidth = 320, kHeight = 240, kFrames = 60;
const LONGLONG kDuration = 333333;
const UINT32 kBox = 32;  // the drawing callback blackens this square at the top left
const char* const kClipDir = "..\\clips\\";
// A session that sends no event for this long is given up as stalled.
const DWORD kQuietMs = 15000;
// Where the session is known to stall, this long without an event is the stall.
const DWORD kKnownStallMs = 2000;

enum class Case
{
    NoCallback,
    Draw,
    DropEvery5th,
};
const char* CaseName(Case c)
{
    return c == Case::NoCallback ? "no callback" : c == Case::Draw ? "drawing" : "drop every 5th";
}

struct Description
{
    LONG lWidth, lHeight, lBitCount, lSize, bTopDown;
};

// Draws the box into every frame; drops every 5th when asked; records what
// each call was told about the frame.
class DrawingCallback : public UserCallbackObject
{
public:
    explicit DrawingCallback(bool bDrop) : UserCallbackObject(Exposes::Both), m_bDrop(bDrop) {}
    std::vector<Description> Calls()
    {
        CAutoLock lock(m_cs);
        return m_calls;
    }

private:
    HRESULT OnReceive(int, BYTE* pFrame, LONGLONG, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                      LONG bTopDown) override
    {
        size_t index;
        {
            CAutoLock lock(m_cs);
            index = m_calls.size();
            m_calls.push_back({ lWidth, lHeight, lBitCount, lSize, bTopDown });
        }
        const LONG cbPixel = lBitCount / 8;
        const LONG cbRow = ((lWidth * lBitCount + 31) / 32) * 4;
        if (pFrame && cbPixel >= 3 && lWidth >= static_cast<LONG>(kBox) && lHeight >= static_cast<LONG>(kBox)
            && cbRow * lHeight <= lSize)
        {
            for (UINT32 y = 0; y < kBox; ++y)
            {
                const LONG row = bTopDown ? static_cast<LONG>(y) : lHeight - 1 - static_cast<LONG>(y);
                std::memset(pFrame + row * cbRow, 0, kBox * cbPixel);
            }
        }
        return m_bDrop && index % 5 == 4 ? VDCALBK_ERR_DROP : VDCALBK_ERR_OK;
    }

    bool m_bDrop;
    CCritSec m_cs;
    std::vector<Description> m_calls;
};

struct Grabbed
{
    UINT32 frame;
    bool bDiscontinuity;
    std::vector<BYTE> bytes;
};

class GrabbedList : public IGrabbedSampleHandler
{
public:
    HRESULT OnGrabbedSample(LONGLONG time, LONGLONG, bool bDiscontinuity, const BYTE* pData, DWORD cbData) override
    {
        CAutoLock lock(m_cs);
        const UINT32 frame = time >= 0 ? static_cast<UINT32>((time + kDuration / 2) / kDuration) : 0;
        frames.push_back({ frame, bDiscontinuity, std::vector<BYTE>(pData, pData + cbData) });
        return S_OK;
    }
    CCritSec m_cs;
    std::vector<Grabbed> frames;
};

// ffmpeg's decode: top row first, B, G, R.
std::vector<BYTE> ReadReference(const std::string& name)
{
    std::ifstream file(kClipDir + name + ".bgr", std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Layout
{
    UINT32 cbPixel = 0;
    bool bTopDown = false;
    bool Known() const { return cbPixel == 3 || cbPixel == 4; }
};

Layout ParseLayout(const std::string& type)
{
    Layout layout;
    if (type.rfind("RGB32", 0) == 0) layout.cbPixel = 4;
    if (type.rfind("RGB24", 0) == 0) layout.cbPixel = 3;
    layout.bTopDown = type.find("top-down") != std::string::npos;
    return layout;
}

// PSNR over B, G, R outside the drawn box (all of it when bSkipBox is false);
// 99 for identical images.
double Psnr(const BYTE* pGrabbed, DWORD cbGrabbed, const Layout& layout, const BYTE* pReference, bool bSkipBox,
            double* pBoxMean)
{
    const UINT32 cbRow = ((kWidth * layout.cbPixel) + 3) & ~3u;
    if (cbGrabbed < cbRow * kHeight) return 0;
    double sum = 0, box = 0;
    UINT32 count = 0, boxCount = 0;
    for (UINT32 y = 0; y < kHeight; ++y)
    {
        const BYTE* pRow = pGrabbed + (layout.bTopDown ? y : kHeight - 1 - y) * cbRow;
        const BYTE* pRef = pReference + y * kWidth * 3;
        for (UINT32 x = 0; x < kWidth; ++x)
        {
            const bool bInBox = x < kBox && y < kBox;
            for (int c = 0; c < 3; ++c)
            {
                const double v = pRow[x * layout.cbPixel + c];
                if (bInBox)
                {
                    box += v;
                    ++boxCount;
                }
                if (bInBox && bSkipBox) continue;
                const double d = v - pRef[x * 3 + c];
                sum += d * d;
                ++count;
            }
        }
    }
    if (pBoxMean) *pBoxMean = boxCount ? box / boxCount : 0;
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * count / sum);
}

struct ClipRun
{
    CSessionReport report;
    std::string prefix;  // what comes before the session's source, when anything does
    std::string chain;
    std::string transformInput;  // the type the loader set on the transform
    std::string sinkType;
    std::vector<Grabbed> grabbed;
    std::vector<Description> calls;
};

// Wine 8's loader crashes in the topology clone resolving source, transform,
// sink when it must add a converter (with the converter put in by the
// application too): there the test decodes and converts the frames itself,
// into a source of its own, and the session needs no converter.
bool LoaderCrashesAddingConverter() { return Platform::IsWineBefore9(); }

// The sink asks for RGB32 of the clip's size; the loader converts to it.
ComPtr<IMFMediaType> SinkType(UINT32 width = kWidth, UINT32 height = kHeight)
{
    ComPtr<IMFMediaType> pType;
    MFCreateMediaType(pType.put());
    pType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    pType->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    MFSetAttributeSize(pType.Get(), MF_MT_FRAME_SIZE, width, height);
    return pType;
}

// The session's topology from the file's own source, or (where the loader
// crashes adding a converter) from a frame source of decoded, converted frames.
void RunClip(const std::string& file, Case c, DWORD quietMs, ClipRun* pRun)
{
    ComPtr<IMFMediaSource> pFile;
    ASSERT_EQ(S_OK, CMediaFile::Open(kClipDir + file, pFile.put())) << file;

    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
    ComPtr<DrawingCallback> pCallback;
    if (c != Case::NoCallback)
    {
        pCallback.Attach(new DrawingCallback(c == Case::DropEvery5th));
        ASSERT_EQ(S_OK, BindForStreaming(pTransform.Get(), pCallback->AsCallback2()));
    }

    GrabbedList list;
    ComPtr<CSampleGrabberCallback> pGrabber;
    ASSERT_EQ(S_OK, CSampleGrabberCallback::Create(&list, pGrabber.put()));
    ComPtr<IMFActivate> pSink;
    CDecodedFrames decoded;
    ComPtr<CFrameMediaSource> pFrameSource;
    ComPtr<IMFMediaSource> pSource = pFile;
    ComPtr<IMFTopology> pTopology;
    if (LoaderCrashesAddingConverter())
    {
        ComPtr<IMFMediaType> pType;
        ASSERT_EQ(S_OK, decoded.Open(pFile.Get(), pType.put()));
        CFrameMediaSource* pMade = nullptr;
        ASSERT_EQ(S_OK, CFrameMediaSource::Create(pType.Get(), &decoded, kFrames, kDuration, &pMade));
        pFrameSource.Attach(pMade);
        pSource = ComPtr<IMFMediaSource>(pFrameSource.Get());
        ASSERT_EQ(S_OK, MFCreateSampleGrabberSinkActivate(pType.Get(), pGrabber.Get(), pSink.put()));
        ASSERT_EQ(S_OK, CMediaSessionRunner::BuildTopology(pSource.Get(), pTransform.Get(), pSink.Get(), pTopology.put()));
        pRun->prefix = decoded.Describe() + " -> ";
    }
    else
    {
        ComPtr<IMFPresentationDescriptor> pPresentation;
        ComPtr<IMFStreamDescriptor> pStream;
        ASSERT_EQ(S_OK, CMediaFile::SelectVideoStream(pFile.Get(), pPresentation.put(), pStream.put()));
        ASSERT_EQ(S_OK, MFCreateSampleGrabberSinkActivate(SinkType().Get(), pGrabber.Get(), pSink.put()));
        IMFTransform* pChain[] = { pTransform.Get() };
        ASSERT_EQ(S_OK, CMediaSessionRunner::BuildChain(pFile.Get(), pPresentation.Get(), pStream.Get(), pChain, 1,
                                                        pSink.Get(), pTopology.put()));
    }
    ASSERT_EQ(S_OK, pSink->SetUINT32(MF_SAMPLEGRABBERSINK_IGNORE_CLOCK, TRUE));
    SessionWatch watch;
    watch.stallMs = quietMs;
    // The decoder runs ahead on a thread of its own; requests it is behind on wait.
    if (CFrameMediaSource* pFrames = pFrameSource.Get()) watch.onIdle = [pFrames]() { pFrames->DeliverPending(); };
    CMediaSessionRunner::RunTopology(pTopology.Get(), pSource.Get(), pSink.Get(), &pRun->report, watch);
    // The platform still holds the sink's callback; the list goes before it does.
    pGrabber->Disconnect();
    if (pSource.Get() != pFile.Get()) pFile->Shutdown();
    EXPECT_EQ(S_OK, pGrabber->FirstFailure());

    pRun->chain = pRun->report.chain.Describe(pTransform.Get());
    if (const ChainNode* pNode = pRun->report.chain.Find(pTransform.Get())) pRun->transformInput = pNode->inputType;
    if (!pRun->report.chain.Nodes().empty()) pRun->sinkType = pRun->report.chain.Nodes().back().inputType;
    {
        CAutoLock lock(list.m_cs);
        pRun->grabbed = std::move(list.frames);
    }
    if (pCallback)
    {
        pRun->calls = pCallback->Calls();
        UnbindFromTransform(pTransform.Get());
    }
}

std::vector<UINT32> ExpectedFrames(Case c)
{
    std::vector<UINT32> frames;
    for (UINT32 n = 0; n < kFrames; ++n)
        if (!(c == Case::DropEvery5th && n % 5 == 4)) frames.push_back(n);
    return frames;
}

// The frame after each drop carries the mark.
std::vector<UINT32> ExpectedMarks(Case c, size_t framesSeen)
{
    std::vector<UINT32> marks;
    const std::vector<UINT32> frames = ExpectedFrames(c);
    for (size_t i = 1; i < frames.size() && i < framesSeen; ++i)
        if (frames[i] != frames[i - 1] + 1) marks.push_back(frames[i]);
    return marks;
}

std::string Lane()
{
    using WineGetVersionFn = const char*(__cdecl*)();
    auto pfnVersion = reinterpret_cast<WineGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")));
    return std::string("Wine ") + (pfnVersion ? pfnVersion() : "?") + (sizeof(void*) == 8 ? " x64" : " x86");
}
}

TEST(FileSession, EveryClipPlaysThroughTheTransform)
{
    const char* const clips[] = { "h264.mp4", "mjpeg.avi", "rgb24.avi", "wmv.wmv" };
    const Case cases[] = { Case::NoCallback, Case::Draw, Case::DropEvery5th };
    // Wine 8's session asks for no more frames once four were withheld.
    const bool bStallsAfterFourWithheld = Platform::IsWineBefore9();
    if (LoaderCrashesAddingConverter())
        std::printf("platform fault: Wine 8's topology loader crashes adding a converter between source, transform "
                    "and sink; the test decodes and converts the frames itself as the session goes, as an application does\n");
    if (bStallsAfterFourWithheld)
        std::printf("platform fault: Wine 8's session stalls after four withheld frames; the drop case checks the "
                    "frames up to the stall\n");
    std::printf("| lane | clip | callback | chain | frames at the sink | lowest PSNR |\n|---|---|---|---|---|---|\n");
    for (const char* clip : clips)
    {
        const std::string name = std::string(clip).substr(0, std::string(clip).find('.'));
        const std::vector<BYTE> reference = ReadReference(name);
        ASSERT_EQ(static_cast<size_t>(kWidth) * kHeight * 3 * kFrames, reference.size()) << name << ".bgr";
        for (Case c : cases)
        {
            SCOPED_TRACE(std::string(clip) + ", " + CaseName(c));
            const bool bStalls = bStallsAfterFourWithheld && c == Case::DropEvery5th;
            ClipRun run;
            RunClip(clip, c, bStalls ? kKnownStallMs : kQuietMs, &run);
            if (HasFatalFailure()) return;

            const Layout layout = ParseLayout(run.sinkType);
            EXPECT_TRUE(layout.Known()) << "sink type: " << run.sinkType;
            double minPsnr = 99;
            std::vector<UINT32> frames, marked;
            for (const Grabbed& g : run.grabbed)
            {
                frames.push_back(g.frame);
                if (g.bDiscontinuity) marked.push_back(g.frame);
                if (!layout.Known() || g.frame >= kFrames) continue;
                double boxMean = 0;
                const double psnr = Psnr(g.bytes.data(), static_cast<DWORD>(g.bytes.size()), layout,
                                         &reference[static_cast<size_t>(g.frame) * kWidth * kHeight * 3],
                                         c != Case::NoCallback, &boxMean);
                if (psnr < minPsnr) minPsnr = psnr;
                if (c != Case::NoCallback)
                {
                    EXPECT_LT(boxMean, 8.0) << "frame " << g.frame << " lacks the drawn box";
                }
            }
            std::printf("| %s | %s | %s | %s%s | %zu | %.1f dB |\n", Lane().c_str(), clip, CaseName(c),
                        run.prefix.c_str(), run.chain.c_str(), run.grabbed.size(), minPsnr);
            std::fflush(stdout);

            EXPECT_GE(minPsnr, 35.0);
            std::vector<UINT32> expected = ExpectedFrames(c);
            if (bStalls)
            {
                // Every frame up to the fourth drop arrives, in order; the
                // session may end for good at the stall.
                const size_t beforeFourthDrop = 16;
                EXPECT_GE(frames.size(), beforeFourthDrop);
                if (frames.size() < expected.size()) expected.resize(frames.size());
            }
            else
            {
                EXPECT_EQ(S_OK, run.report.hrStatus) << run.report.failedAt;
                EXPECT_EQ(1u, run.report.Count(MEEndOfPresentation));
            }
            EXPECT_EQ(expected, frames);
            EXPECT_EQ(ExpectedMarks(c, frames.size()), marked);

            if (c == Case::NoCallback) continue;
            // The callback sees each frame as the transform's type describes it.
            const Layout in = ParseLayout(run.transformInput);
            ASSERT_TRUE(in.Known()) << "transform input: " << run.transformInput;
            if (!bStalls)
            {
                EXPECT_EQ(kFrames, run.calls.size());
            }
            const LONG cbRow = static_cast<LONG>(((kWidth * in.cbPixel) + 3) & ~3u);
            for (const Description& d : run.calls)
            {
                EXPECT_EQ(static_cast<LONG>(kWidth), d.lWidth);
                EXPECT_EQ(static_cast<LONG>(kHeight), d.lHeight);
                EXPECT_EQ(static_cast<LONG>(in.cbPixel * 8), d.lBitCount);
                EXPECT_EQ(cbRow * static_cast<LONG>(kHeight), d.lSize);
                EXPECT_EQ(in.bTopDown ? 1 : 0, d.bTopDown);
            }
        }
    }
}

namespace
{
// Fills every pixel of its frame with its call number (blue: low byte,
// green: high byte), drops every dropEvery-th call (0: none), and takes
// sleepMs per call.
class CountingCallback : public UserCallbackObject
{
public:
    CountingCallback(UINT32 dropEvery, DWORD sleepMs)
        : UserCallbackObject(Exposes::Both), m_dropEvery(dropEvery), m_sleepMs(sleepMs)
    {
    }

private:
    HRESULT OnReceive(int, BYTE* pFrame, LONGLONG, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                      LONG) override
    {
        const UINT32 number = ++m_calls;
        const LONG cbPixel = lBitCount / 8;
        const LONG cbRow = ((lWidth * lBitCount + 31) / 32) * 4;
        if (pFrame && cbPixel >= 3 && cbRow * lHeight <= lSize)
            for (LONG y = 0; y < lHeight; ++y)
                for (LONG x = 0; x < lWidth; ++x)
                {
                    BYTE* pPixel = pFrame + y * cbRow + x * cbPixel;
                    pPixel[0] = static_cast<BYTE>(number);
                    pPixel[1] = static_cast<BYTE>(number >> 8);
                    pPixel[2] = 0x40;
                }
        if (m_sleepMs) Sleep(m_sleepMs);
        return m_dropEvery && number % m_dropEvery == 0 ? VDCALBK_ERR_DROP : VDCALBK_ERR_OK;
    }

    UINT32 m_dropEvery;
    DWORD m_sleepMs;
    UINT32 m_calls = 0;
};

struct Numbered
{
    UINT32 number;  // by the frame's time, from 1
    UINT32 drawn;   // what the callback wrote into it
    bool bDiscontinuity;
};

// Numbers each frame at the sink by its time among the frames that went into
// the transform, as the host tool does, and reads what the callback drew.
class NumberingSink : public IGrabbedSampleHandler
{
public:
    explicit NumberingSink(CInputTimeline& timeline) : m_timeline(timeline) {}
    HRESULT OnGrabbedSample(LONGLONG time, LONGLONG, bool bDiscontinuity, const BYTE* pData, DWORD cbData) override
    {
        UINT32 index = 0;
        if (!m_timeline.Find(time, &index) || cbData < 4) return E_UNEXPECTED;
        const BYTE* pMiddle = pData + (cbData / 8) * 4;
        CAutoLock lock(m_cs);
        frames.push_back({ index + 1, pMiddle[0] + 256u * pMiddle[1], bDiscontinuity });
        return S_OK;
    }
    CCritSec m_cs;
    std::vector<Numbered> frames;

private:
    CInputTimeline& m_timeline;
};

struct NumberedRun
{
    CSessionReport report;
    std::vector<Numbered> frames;
    UINT32 accepted = 0;  // by the transform
    DWORD ms = 0;
};

// The clip through the transform (behind a tap) with the counting callback,
// as RunClip plays it; stallMs: how long without a frame at the sink is a stall.
void PlayNumbered(const std::string& file, UINT32 dropEvery, DWORD sleepMs, DWORD stallMs, NumberedRun* pRun)
{
    ComPtr<IMFMediaSource> pFile;
    ASSERT_EQ(S_OK, CMediaFile::Open(kClipDir + file, pFile.put())) << file;
    ComPtr<IMFPresentationDescriptor> pPresentation;
    ComPtr<IMFStreamDescriptor> pStream;
    ASSERT_EQ(S_OK, CMediaFile::SelectVideoStream(pFile.Get(), pPresentation.put(), pStream.put()));
    ComPtr<IMFMediaTypeHandler> pHandler;
    ComPtr<IMFMediaType> pFileType;
    ASSERT_EQ(S_OK, pStream->GetMediaTypeHandler(pHandler.put()));
    ASSERT_EQ(S_OK, pHandler->GetCurrentMediaType(pFileType.put()));
    UINT32 width = 0, height = 0;
    ASSERT_EQ(S_OK, MFGetAttributeSize(pFileType.Get(), MF_MT_FRAME_SIZE, &width, &height));

    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
    ComPtr<CountingCallback> pCallback;
    pCallback.Attach(new CountingCallback(dropEvery, sleepMs));
    ASSERT_EQ(S_OK, BindForStreaming(pTransform.Get(), pCallback->AsCallback2()));
    CInputTimeline timeline;
    CTransformTap* pTapMade = nullptr;
    ASSERT_EQ(S_OK, CTransformTap::Create(pTransform.Get(), &timeline, &pTapMade));
    ComPtr<CTransformTap> pTap;
    pTap.Attach(pTapMade);

    NumberingSink numbering(timeline);
    CSampleGrabberCallback* pGrabberMade = nullptr;
    ASSERT_EQ(S_OK, CSampleGrabberCallback::Create(&numbering, &pGrabberMade));
    ComPtr<CSampleGrabberCallback> pGrabber;
    pGrabber.Attach(pGrabberMade);
    ComPtr<IMFActivate> pSink;
    CDecodedFrames decoded;
    ComPtr<CFrameMediaSource> pFrames;
    ComPtr<IMFTopology> pTopology;
    SessionWatch watch;
    watch.stallMs = stallMs;
    CSampleGrabberCallback* pRawGrabber = pGrabber.Get();
    watch.framesAtSink = [pRawGrabber]() { return pRawGrabber->Delivered(); };
    if (LoaderCrashesAddingConverter())
    {
        ComPtr<IMFMediaType> pType;
        ASSERT_EQ(S_OK, decoded.Open(pFile.Get(), pType.put()));
        CFrameMediaSource* pMade = nullptr;
        ASSERT_EQ(S_OK, CFrameMediaSource::Create(pType.Get(), &decoded, CFrameMediaSource::kUntilProviderEnds,
                                                  kDuration, &pMade));
        pFrames.Attach(pMade);
        ASSERT_EQ(S_OK, MFCreateSampleGrabberSinkActivate(pType.Get(), pGrabber.Get(), pSink.put()));
        ASSERT_EQ(S_OK, CMediaSessionRunner::BuildTopology(pFrames.Get(), pTap.Get(), pSink.Get(), pTopology.put()));
        // Wine 8's session stops asking after withheld frames: the host's own rule sends the next one unasked.
        CFrameMediaSource* pRaw = pFrames.Get();
        CTransformTap* pRawTap = pTap.Get();
        watch.onIdle = [pRaw, pRawTap, pRawGrabber]() { KeepFramesGoing(pRaw, pRawTap, pRawGrabber); };
    }
    else
    {
        ASSERT_EQ(S_OK, MFCreateSampleGrabberSinkActivate(SinkType(width, height).Get(), pGrabber.Get(), pSink.put()));
        IMFTransform* pChain[] = { pTap.Get() };
        ASSERT_EQ(S_OK, CMediaSessionRunner::BuildChain(pFile.Get(), pPresentation.Get(), pStream.Get(), pChain, 1,
                                                        pSink.Get(), pTopology.put()));
    }
    ASSERT_EQ(S_OK, pSink->SetUINT32(MF_SAMPLEGRABBERSINK_IGNORE_CLOCK, TRUE));
    IMFMediaSource* pSessionSource = pFrames ? static_cast<IMFMediaSource*>(pFrames.Get()) : pFile.Get();
    const DWORD start = GetTickCount();
    CMediaSessionRunner::RunTopology(pTopology.Get(), pSessionSource, pSink.Get(), &pRun->report, watch);
    // The platform still holds the sink's callback; the numbering goes before it does.
    pGrabber->Disconnect();
    pRun->ms = GetTickCount() - start;
    decoded.Close();
    if (pFrames) pFile->Shutdown();
    EXPECT_EQ(S_OK, pGrabber->FirstFailure());
    pRun->accepted = pTap->Accepted();
    {
        CAutoLock lock(numbering.m_cs);
        pRun->frames = numbering.frames;
    }
    UnbindFromTransform(pTransform.Get());
}
}

// Whatever the file's rate (25, 30, 60 per second, or none), frame order
// (B-frames, which Wine 10's source starts two frames late) or size, the
// frames are numbered from 1 in the order they are shown, and each frame at
// the sink is the one the callback was called for: the same drops give the
// same numbers as the 30 fps clip.
TEST(FileSession, EveryFrameAtTheSinkIsNumberedByItsTime)
{
    const char* const clips[] = { "h264.mp4",         "timing\\r25.mp4", "timing\\r60.mp4",
                                  "timing\\bframes.mp4", "timing\\vfr.mp4", "timing\\odd.mp4" };
    for (const char* clip : clips)
    {
        SCOPED_TRACE(clip);
        NumberedRun run;
        PlayNumbered(clip, 5, 0, kQuietMs, &run);
        if (HasFatalFailure()) return;
        EXPECT_EQ(S_OK, run.report.hrStatus) << run.report.failedAt;
        ASSERT_GE(run.accepted, 30u);
        std::vector<UINT32> expected, numbers, marked, expectedMarks;
        for (UINT32 n = 1; n <= run.accepted; ++n)
            if (n % 5 != 0) expected.push_back(n);
        for (UINT32 n = 6; n <= run.accepted; n += 5) expectedMarks.push_back(n);
        for (const Numbered& f : run.frames)
        {
            numbers.push_back(f.number);
            if (f.bDiscontinuity) marked.push_back(f.number);
            EXPECT_EQ(f.number, f.drawn) << "the frame numbered " << f.number << " holds call " << f.drawn;
        }
        EXPECT_EQ(expected, numbers);
        EXPECT_EQ(expectedMarks, marked);
        std::printf("| %s | %s | %u in, %zu at the sink |\n", Lane().c_str(), clip, run.accepted, run.frames.size());
    }
}

// A session may send no event between its start and the end of the
// presentation: a 20 s clip that takes longer in all than the stall limit
// plays to its end, as frames keep reaching the sink.
TEST(FileSession, ALongFilePlaysToItsEnd)
{
    const DWORD kShortStallMs = 1500;
    NumberedRun run;
    PlayNumbered("timing\\long.mp4", 0, 4, kShortStallMs, &run);
    if (HasFatalFailure()) return;
    EXPECT_EQ(S_OK, run.report.hrStatus) << run.report.failedAt;
    EXPECT_EQ(600u, run.accepted);
    EXPECT_EQ(600u, run.frames.size());
    EXPECT_GT(run.ms, kShortStallMs) << "the session was too quick to show the stall limit is not a limit on its length";
    std::printf("%s: 20 s clip, %u frames in, %zu at the sink, %lu ms\n", Lane().c_str(), run.accepted,
                run.frames.size(), static_cast<unsigned long>(run.ms));
}
