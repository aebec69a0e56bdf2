// The callback dispatcher: on which thread the application's callback runs,
// what the frame gets back, when frames are skipped, and what outlives what.
#include "Module.h"
#include "support/EventWake.h"
#include "support/OwnerThread.h"
#include "support/TestCallback.h"
#include "support/PlacedBuffer.h"
#include "support/TimeMs.h"
#include "callback/CDispatcherWindows.h"
#include "callback/CTransformPS.h"
#include "callback/ReceiveProcAddress.h"
#include "mf/BaseObject.h"
#include "support/MediaBuilders.h"
#include "util/BufferLock.h"
#include "util/LowAddressBlock.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <tuple>

namespace
{
const LONG kWidth = 16;
const LONG kHeight = 8;
const LONG kBitCount = 32;
const LONG kSize = kWidth * kHeight * 4;
const char kClassName[] = "CTransformPS APC class";

// A frame whose call was handed over waits out the 500 ms bound: at least
// this long by the clock, which load only lengthens. That it waits no longer,
// and that a skipped frame does not wait, is seen without a clock: the call
// still runs when the frame comes back, and a skipped frame posts no call.
const double kWaitMinMs = 400;

ULONG RefCount(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

ReceiveProcCall CallAt(IMFSample* pSample, BYTE* pData)
{
    ReceiveProcCall call;
    call.pSample = pSample;
    call.pData = pData;
    call.lWidth = kWidth;
    call.lHeight = kHeight;
    call.lBitCount = kBitCount;
    call.lSize = kSize;
    call.bTopDown = 1;
    return call;
}

// One frame as the stage hands it over: its buffer locked for the call.
CallResult CallFor(CTransformPS* pPS, IMFSample* pSample)
{
    ComPtr<IMFMediaBuffer> pBuffer;
    HRESULT hr = pSample->GetBufferByIndex(0, pBuffer.put());
    if (FAILED(hr)) return { hr };
    CBufferLock lock(pBuffer.Get());
    if (FAILED(hr = lock.Lock())) return { hr };
    return pPS->CallReceiveProc(CallAt(pSample, lock.Data()));
}

enum class Route
{
    OtherThread,  // CallInSameThread FALSE, frame from a thread that is not the owner
    OwnerDirect,  // CallInSameThread TRUE, frame from the owning thread
    HandOff,      // CallInSameThread TRUE, frame from another thread, owner pumping
};

const char* RouteName(Route route)
{
    switch (route)
    {
    case Route::OtherThread: return "OtherThread";
    case Route::OwnerDirect: return "OwnerDirect";
    default: return "HandOff";
    }
}
}

class DispatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pCallback = TestCallback::Create();
        m_pSample = MakeSample(PatternBytes(kSize, 7));
        ASSERT_TRUE(m_pCallback && m_pSample);
        m_owner.Run([this] { m_pPS = new (std::nothrow) CTransformPS(g_hModule); });
        ASSERT_NE(nullptr, m_pPS);
        ASSERT_NE(nullptr, m_pPS->WindowForTesting());
    }

    void TearDown() override
    {
        m_pCallback->OpenGate();
        m_owner.Unblock();
        if (m_pPS) m_owner.Run([this] { m_pPS->Release(); });
        m_owner.Run([] {});  // a late call has ended by now
    }

    HRESULT Frame(IMFSample* pSample) { return CallFor(m_pPS, pSample).hr; }
    HRESULT Frame() { return Frame(m_pSample.Get()); }


    // One frame by the given route; *pcCalls: the callback's calls when it returned.
    HRESULT FrameBy(Route route, size_t* pcCalls)
    {
        m_pPS->SetCallInSameThread(route != Route::OtherThread);
        HRESULT hr = E_UNEXPECTED;
        auto frame = [&] { hr = Frame(); *pcCalls = m_pCallback->CallCount(); };
        if (route == Route::OwnerDirect) m_owner.Run(frame);
        else frame();
        return hr;
    }

    DWORD ExpectedThread(Route route) const
    {
        return route == Route::OtherThread ? GetCurrentThreadId() : m_owner.ThreadId();
    }

    BYTE* FrameAddress() { return FrameAddress(m_pSample.Get()); }
    static BYTE* FrameAddress(IMFSample* pSample)
    {
        ComPtr<IMFMediaBuffer> pBuffer;
        if (FAILED(pSample->GetBufferByIndex(0, pBuffer.put()))) return nullptr;
        CBufferLock lock(pBuffer.Get());
        if (FAILED(lock.Lock())) return nullptr;
        return lock.Data();  // a memory buffer keeps its address
    }

    // The 32-bit form carries the frame's own address wherever a LONG can
    // (always in a 32-bit process, below 2 GB in a 64-bit one); otherwise that
    // of a copy below 2 GB, never a truncated one. Either way the callback
    // sees the frame's pixels.
    void ExpectLongFormAddress(const CallRecord& call, IMFSample* pSample)
    {
        const BYTE* pFrame = FrameAddress(pSample);
        if (sizeof(void*) == 4 || CLowAddressBlock::Fits(pFrame))
        {
            EXPECT_EQ(static_cast<LONGLONG>(AddressToLong(pFrame)), call.pData);
        }
        else
        {
            EXPECT_GT(call.pData, 0);
            EXPECT_LE(call.pData, 0x7FFFFFFFll);
        }
        EXPECT_EQ(SampleBytes(pSample), call.pixels);
    }

    OwnerThread m_owner;
    ComPtr<TestCallback> m_pCallback;
    ComPtr<IMFSample> m_pSample;
    CTransformPS* m_pPS = nullptr;
};

// ---- Where the callback runs, and what the frame gets back ----------------

class DispatcherRouteTest : public DispatcherTest,
                            public testing::WithParamInterface<std::tuple<Route, HRESULT>>
{
};

TEST_P(DispatcherRouteTest, CallbackRunsOnItsThreadAndItsResultPassesThrough)
{
    const Route route = std::get<0>(GetParam());
    const HRESULT hrCallback = std::get<1>(GetParam());
    m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    m_pCallback->SetResult(hrCallback);
    const ULONG cSampleRefs = RefCount(m_pSample.Get());

    size_t cCalls = 0;
    EXPECT_EQ(hrCallback, FrameBy(route, &cCalls));
    EXPECT_EQ(1u, cCalls) << "the call ended before the frame's result was given";

    const std::vector<CallRecord> calls = m_pCallback->Calls();
    ASSERT_EQ(1u, calls.size());
    const CallRecord& call = calls[0];
    EXPECT_EQ(ExpectedThread(route), call.dwThreadId);
    EXPECT_EQ(1, call.nInterface);
    ExpectLongFormAddress(call, m_pSample.Get());
    EXPECT_EQ(kWidth, call.lWidth);
    EXPECT_EQ(kHeight, call.lHeight);
    EXPECT_EQ(kBitCount, call.lBitCount);
    EXPECT_EQ(kSize, call.lSize);
    EXPECT_EQ(1, call.bTopDown);
    EXPECT_EQ(cSampleRefs, RefCount(m_pSample.Get()));
}

INSTANTIATE_TEST_SUITE_P(
    Routes, DispatcherRouteTest,
    testing::Combine(testing::Values(Route::OtherThread, Route::OwnerDirect, Route::HandOff),
                     testing::Values(HRESULT(VDCALBK_ERR_OK), HRESULT(VDCALBK_ERR_DROP),
                                     HRESULT(VDCALBK_ERR_DELIVERLASTFRAME), E_FAIL)),
    [](const testing::TestParamInfo<std::tuple<Route, HRESULT>>& info) {
        const HRESULT hr = std::get<1>(info.param);
        return std::string(RouteName(std::get<0>(info.param))) + "_" +
               (hr == E_FAIL ? std::string("E_FAIL") : std::to_string(hr));
    });

// ---- How the frame's thread is woken -----------------------------------------

// Either wake-up gives every frame its own call's answer, and a wait without
// one ends at its bound: the event, which a system without the address wait
// uses, must stay as good as the address wait.
// true: the event forced on.
class DispatcherWakeTest : public DispatcherTest, public testing::WithParamInterface<bool>
{
protected:
    DispatcherWakeTest()
    {
        if (GetParam()) m_pEventWake.reset(new EventWake());
    }

    std::unique_ptr<EventWake> m_pEventWake;
};

TEST_P(DispatcherWakeTest, EveryFrameGetsItsOwnAnswerAndAnUnansweredOneWaitsOut)
{
    EXPECT_EQ(S_OK, m_pPS->HandOffStatus());
    m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    const HRESULT results[] = { VDCALBK_ERR_OK, VDCALBK_ERR_DELIVERLASTFRAME, E_FAIL };
    const int kFrames = 60;
    for (int i = 0; i < kFrames; ++i)
    {
        const HRESULT hr = results[i % 3];
        m_pCallback->SetResult(hr);
        ASSERT_EQ(hr, Frame()) << "frame " << i;
    }
    EXPECT_EQ(static_cast<size_t>(kFrames), m_pCallback->CallCount());

    m_pCallback->CloseGate();
    CallResult result{ E_UNEXPECTED };
    EXPECT_GE(TimeMs([&] { result = CallFor(m_pPS, m_pSample.Get()); }), kWaitMinMs);
    EXPECT_EQ(VDCALBK_ERR_DROP, result.hr);
    EXPECT_EQ(FrameFate::WaitedOut, result.fate);
    m_pCallback->OpenGate();
    m_owner.Run([] {});

    // The last answer taken was E_FAIL: a wake-up left over would hand it out again.
    m_pCallback->SetResult(VDCALBK_ERR_DELIVERLASTFRAME);
    EXPECT_EQ(VDCALBK_ERR_DELIVERLASTFRAME, Frame()) << "the late call's end left nothing for the next frame's wait";
    EXPECT_EQ(static_cast<size_t>(kFrames + 2), m_pCallback->CallCount());
}

INSTANTIATE_TEST_SUITE_P(Wakes, DispatcherWakeTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Event" : "Fastest"); });

// ---- Which interface, and the address forms -------------------------------

class DispatcherInterfaceTest : public DispatcherTest, public testing::WithParamInterface<int>
{
};

// The object implements both; only the interface it was bound by is called.
TEST_P(DispatcherInterfaceTest, OnlyTheBoundInterfaceIsCalledWithItsAddressForm)
{
    const int nInterface = GetParam();
    if (nInterface == 1) m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    else m_pPS->SetCallbacks(nullptr, m_pCallback->AsCallback2());

    size_t cCalls = 0;
    EXPECT_EQ(S_OK, FrameBy(Route::HandOff, &cCalls));

    const std::vector<CallRecord> calls = m_pCallback->Calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(nInterface, calls[0].nInterface);
    // The 64-bit form: the address sign-extended on a 32-bit build, as it is
    // on a 64-bit one.
    if (nInterface == 1) ExpectLongFormAddress(calls[0], m_pSample.Get());
    else EXPECT_EQ(static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(FrameAddress())), calls[0].pData);
}

// A frame above 4 GB in a 64-bit process: the 64-bit form gets its address,
// the 32-bit form a copy below 2 GB; what the callback draws lands in the frame.
TEST_P(DispatcherInterfaceTest, FrameAbove4GBReachesTheCallbackWithoutTruncation)
{
    ComPtr<IMFSample> pHigh = PlacedBuffer::CreateHighSample(PatternBytes(kSize, 9));
    if (!pHigh) GTEST_SKIP() << "no memory above 4 GB in this process";
    const int nInterface = GetParam();
    if (nInterface == 1) m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    else m_pPS->SetCallbacks(nullptr, m_pCallback->AsCallback2());
    m_pCallback->DrawIntoFrames(true);
    const std::vector<BYTE> before = SampleBytes(pHigh.Get());

    for (Route route : { Route::OtherThread, Route::HandOff })
    {
        m_pPS->SetCallInSameThread(route != Route::OtherThread);
        EXPECT_EQ(S_OK, Frame(pHigh.Get())) << RouteName(route);
    }

    const std::vector<CallRecord> calls = m_pCallback->Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(nInterface, calls[0].nInterface);
    EXPECT_EQ(before, calls[0].pixels);
    if (nInterface == 1)
    {
        EXPECT_GT(calls[0].pData, 0);
        EXPECT_LE(calls[0].pData, 0x7FFFFFFFll);
    }
    else
    {
        EXPECT_EQ(static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(FrameAddress(pHigh.Get()))), calls[0].pData);
    }
    // Each call drew 0xA0 + its index over the first bytes.
    std::vector<BYTE> after = before;
    std::memset(after.data(), 0xA1, 4);
    EXPECT_EQ(after, SampleBytes(pHigh.Get()));
}

INSTANTIATE_TEST_SUITE_P(BoundAs, DispatcherInterfaceTest, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string("IQxVUserCallback") + (info.param == 2 ? "2" : "");
                         });

// Reserves every free region below 2 GB for its life: no copy can go there.
class LowMemoryTaken
{
public:
    LowMemoryTaken()
    {
        UINT_PTR address = 0x10000;
        MEMORY_BASIC_INFORMATION mbi = {};
        while (address < 0x80000000u && VirtualQuery(reinterpret_cast<void*>(address), &mbi, sizeof(mbi)))
        {
            const UINT_PTR end = reinterpret_cast<UINT_PTR>(mbi.BaseAddress) + mbi.RegionSize;
            // Reservations start on 64 KB boundaries; less than that is of no use to anyone.
            const UINT_PTR start = (address + 0xFFFF) & ~static_cast<UINT_PTR>(0xFFFF);
            if (mbi.State == MEM_FREE && start < end && !Reserve(start, end - start))
            {
                // Some platforms refuse a large region as a whole: piece by piece then.
                for (UINT_PTR piece = start; piece < end; piece += 0x10000)
                    Reserve(piece, end - piece < 0x10000 ? end - piece : 0x10000);
            }
            address = end;
        }
    }
    ~LowMemoryTaken()
    {
        for (void* p : m_regions) VirtualFree(p, 0, MEM_RELEASE);
    }

private:
    bool Reserve(UINT_PTR start, UINT_PTR cb)
    {
        void* p = VirtualAlloc(reinterpret_cast<void*>(start), cb, MEM_RESERVE, PAGE_NOACCESS);
        if (p) m_regions.push_back(p);
        return p != nullptr;
    }

    std::vector<void*> m_regions;
};

// Nowhere to put a copy a LONG can reach: the frame passes as it is, uncalled.
TEST_F(DispatcherTest, FrameAbove4GBWithoutLowMemoryPassesWithoutACall)
{
    ComPtr<IMFSample> pHigh = PlacedBuffer::CreateHighSample(PatternBytes(kSize, 9));
    if (!pHigh) GTEST_SKIP() << "no memory above 4 GB in this process";
    m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    m_pPS->SetCallInSameThread(FALSE);
    m_pCallback->DrawIntoFrames(true);
    CallResult result{ E_UNEXPECTED };
    {
        LowMemoryTaken taken;
        CLowAddressBlock probe;
        if (SUCCEEDED(probe.Reserve(kSize))) GTEST_SKIP() << "memory below 2 GB could not all be taken here";
        result = CallFor(m_pPS, pHigh.Get());
    }
    EXPECT_EQ(S_OK, result.hr);
    EXPECT_EQ(FrameFate::NoLowMemory, result.fate) << "the verbose trace names why the callback did not see it";
    EXPECT_EQ(0u, m_pCallback->CallCount());
    EXPECT_EQ(PatternBytes(kSize, 9), SampleBytes(pHigh.Get()));
}

TEST(DispatcherAddress, HyperFormIsSignExtendedOnA32BitBuild)
{
    struct Case
    {
        UINT_PTR address;
        ULONGLONG hyper32;  // a 32-bit build
        LONG long32;
    };
    const Case cases[] = {
        { 0x00000000u, 0x0000000000000000ull, 0 },
        { 0x00401000u, 0x0000000000401000ull, 0x00401000 },
        { 0x7FFFFFFFu, 0x000000007FFFFFFFull, 0x7FFFFFFF },
        { 0x80000000u, 0xFFFFFFFF80000000ull, static_cast<LONG>(0x80000000u) },
        { 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull, -1 },
    };
    for (const Case& c : cases)
    {
        const void* p = reinterpret_cast<const void*>(c.address);
        const ULONGLONG expected = sizeof(void*) == 4 ? c.hyper32 : static_cast<ULONGLONG>(c.address);
        EXPECT_EQ(expected, static_cast<ULONGLONG>(AddressToHyper(p))) << std::hex << c.address;
        EXPECT_EQ(c.long32, AddressToLong(p)) << std::hex << c.address;
    }
}

// ---- Skipped frames ------------------------------------------------------------

// The callback on the owning thread runs far longer than the wait.
TEST_F(DispatcherTest, SlowCallbackSkipsItsFrameAndEveryFrameUntilItEnds)
{
    m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    m_pCallback->CloseGate();

    HRESULT hr = E_UNEXPECTED;
    const double ms = TimeMs([&] { hr = Frame(); });
    EXPECT_EQ(VDCALBK_ERR_DROP, hr);
    EXPECT_GE(ms, kWaitMinMs);
    ASSERT_TRUE(m_pCallback->WaitStarted(10000)) << "the late call runs";
    EXPECT_FALSE(m_pCallback->WaitFinished(0)) << "the frame came back before its call ended";
    EXPECT_EQ(1, m_pPS->PostedCallsForTesting());

    // Busy: skipped at once (nothing posted, nothing waited for), on any
    // thread and in either mode, the application untouched.
    for (BOOL bSameThread : { TRUE, FALSE })
    {
        m_pPS->SetCallInSameThread(bSameThread);
        EXPECT_EQ(VDCALBK_ERR_DROP, Frame()) << bSameThread;
    }
    EXPECT_EQ(1, m_pPS->PostedCallsForTesting());
    EXPECT_EQ(1u, m_pCallback->CallCount());
    EXPECT_FALSE(m_pCallback->WaitFinished(0));

    // The late call runs to its end; then the dispatcher takes frames again.
    m_pCallback->OpenGate();
    m_owner.Run([] {});
    EXPECT_TRUE(m_pCallback->WaitFinished(0));
    EXPECT_EQ(1u, m_pCallback->CallCount());
    m_pPS->SetCallInSameThread(TRUE);
    EXPECT_EQ(S_OK, Frame());
    EXPECT_EQ(2u, m_pCallback->CallCount());
}

TEST_F(DispatcherTest, OwnerWithoutMessageLoopSkipsEveryFrameAndNeverCalls)
{
    m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    m_owner.Block();

    HRESULT hr = E_UNEXPECTED;
    const double ms = TimeMs([&] { hr = Frame(); });
    EXPECT_EQ(VDCALBK_ERR_DROP, hr);
    EXPECT_GE(ms, kWaitMinMs);
    EXPECT_EQ(1, m_pPS->PostedCallsForTesting());

    // Whatever the mode says now, the unhandled call keeps the dispatcher
    // busy: every frame is skipped at once.
    for (BOOL bSameThread : { TRUE, FALSE, TRUE })
    {
        m_pPS->SetCallInSameThread(bSameThread);
        EXPECT_EQ(VDCALBK_ERR_DROP, Frame()) << bSameThread;
    }
    EXPECT_EQ(1, m_pPS->PostedCallsForTesting());
    EXPECT_EQ(0u, m_pCallback->CallCount());
}

// ---- A handed-over call whose wait has ended ---------------------------------

// Not begun by its owner when the wait ends, the call is withdrawn: it never
// reaches the application and lets go of its frame at once; the message, when
// the owner takes it, only ends the busy state. Begun, it runs to its end on
// its own frame. The holder may let go meanwhile: nothing of the
// application's is held from then on (for a call that runs: from its end),
// and nothing reaches the application.
struct EndedWaitCase
{
    const char* name;
    bool bBegun;         // the owner runs the call, held at the callback's gate; else it does not pump
    bool bHolderLetsGo;  // the holder shuts the dispatcher down and releases it before the owner goes on
};

class EndedWaitTest : public DispatcherTest, public testing::WithParamInterface<EndedWaitCase> {};

TEST_P(EndedWaitTest, OnlyACallBegunInTimeReachesTheApplication)
{
    const EndedWaitCase& c = GetParam();
    const ULONG cCallbackRefs = RefCount(m_pCallback->Unknown());
    const ULONG cSampleRefs = RefCount(m_pSample.Get());
    const LONG cLocks = g_serverLocks;
    m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    if (c.bBegun) m_pCallback->CloseGate();
    else m_owner.Block();

    CallResult result{ E_UNEXPECTED };
    const double ms = TimeMs([&] { result = CallFor(m_pPS, m_pSample.Get()); });
    EXPECT_EQ(VDCALBK_ERR_DROP, result.hr);
    EXPECT_EQ(FrameFate::WaitedOut, result.fate);
    EXPECT_GE(ms, kWaitMinMs);
    if (c.bBegun)
    {
        ASSERT_TRUE(m_pCallback->WaitStarted(10000));
    }
    EXPECT_EQ(c.bBegun, RefCount(m_pSample.Get()) > cSampleRefs) << "only a call that runs holds its frame";
    EXPECT_EQ(c.bBegun, m_pPS->IsHoldingSample(m_pSample.Get()));
    EXPECT_EQ(VDCALBK_ERR_DROP, Frame()) << "busy until the owner has taken the message";
    EXPECT_EQ(1, m_pPS->PostedCallsForTesting());

    if (c.bHolderLetsGo)
    {
        m_pPS->Shutdown();
        EXPECT_EQ(1u, m_pPS->Release()) << "the message's reference";
        m_pPS = nullptr;
        if (!c.bBegun)
        {
            EXPECT_EQ(cCallbackRefs, RefCount(m_pCallback->Unknown())) << "released with its holder";
        }
    }

    m_pCallback->OpenGate();
    m_owner.Unblock();
    m_owner.Run([] {});
    EXPECT_EQ(c.bBegun ? 1u : 0u, m_pCallback->CallCount());
    EXPECT_EQ(c.bBegun, m_pCallback->WaitFinished(0));
    EXPECT_EQ(cSampleRefs, RefCount(m_pSample.Get()));
    if (c.bHolderLetsGo)
    {
        EXPECT_EQ(cCallbackRefs, RefCount(m_pCallback->Unknown()));
        EXPECT_EQ(cLocks, g_serverLocks);
        return;
    }
    EXPECT_EQ(S_OK, Frame()) << "idle again once the owner took the message";
    EXPECT_EQ(c.bBegun ? 2u : 1u, m_pCallback->CallCount());
}

const EndedWaitCase kEndedWaitCases[] = {
    { "NotBegun", false, false },
    { "NotBegunHolderLetsGo", false, true },
    { "Begun", true, false },
    { "BegunHolderLetsGo", true, true },
};

INSTANTIATE_TEST_SUITE_P(Calls, EndedWaitTest, testing::ValuesIn(kEndedWaitCases),
                         [](const testing::TestParamInfo<EndedWaitCase>& info) { return info.param.name; });

// ---- Calls that find nothing to call ---------------------------------------

TEST_F(DispatcherTest, NothingBoundLeavesTheFrameAlone)
{
    const std::vector<BYTE> before = SampleBytes(m_pSample.Get());
    const ULONG cSampleRefs = RefCount(m_pSample.Get());
    size_t cCalls = 0;
    EXPECT_EQ(S_OK, FrameBy(Route::OtherThread, &cCalls));
    // A handed-over call that finds no interface answers E_FAIL.
    EXPECT_EQ(E_FAIL, FrameBy(Route::HandOff, &cCalls));
    EXPECT_EQ(before, SampleBytes(m_pSample.Get()));
    EXPECT_EQ(cSampleRefs, RefCount(m_pSample.Get()));
}

TEST_F(DispatcherTest, CallWithoutAFrameGetsAnErrorAndNoCall)
{
    m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    const ReceiveProcCall calls[] = { CallAt(nullptr, FrameAddress()), CallAt(m_pSample.Get(), nullptr) };
    for (Route route : { Route::OtherThread, Route::HandOff })
    {
        m_pPS->SetCallInSameThread(route == Route::HandOff);
        for (const ReceiveProcCall& call : calls) EXPECT_EQ(E_POINTER, m_pPS->CallReceiveProc(call).hr) << RouteName(route);
    }
    EXPECT_EQ(0, m_pPS->PostedCallsForTesting());
    EXPECT_EQ(0u, m_pCallback->CallCount());
    EXPECT_EQ(S_OK, Frame()) << "the failed calls left the dispatcher idle";
}

TEST_F(DispatcherTest, CallMessageWithoutAddressIsIgnored)
{
    m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    EXPECT_EQ(0, SendMessageA(m_pPS->WindowForTesting(), WM_TRANSFORMPS_CALL, 0, 0));
    EXPECT_EQ(0u, m_pCallback->CallCount());
    EXPECT_EQ(2u, m_pPS->AddRef());
    EXPECT_EQ(1u, m_pPS->Release());
    EXPECT_EQ(S_OK, Frame());
    EXPECT_EQ(1u, m_pCallback->CallCount());
}

// ---- What outlives what ---------------------------------------------------------

// A call that ends after its frame was given up keeps its own sample and the
// dispatcher; the owner's reference may go meanwhile.
TEST_F(DispatcherTest, LateCallKeepsItsSampleAndTheDispatcher)
{
    m_pPS->SetCallbacks(m_pCallback->AsCallback(), nullptr);
    const BYTE kStamp = 0xA5;
    ASSERT_NE(kStamp, SampleBytes(m_pSample.Get())[0]);
    m_pCallback->SetStamp(kStamp);
    m_pCallback->CloseGate();
    const ULONG cSampleRefs = RefCount(m_pSample.Get());
    const LONG cLocks = g_serverLocks;
    const HWND hWnd = m_pPS->WindowForTesting();

    EXPECT_EQ(VDCALBK_ERR_DROP, Frame());
    ASSERT_TRUE(m_pCallback->WaitStarted(2000));
    EXPECT_GT(RefCount(m_pSample.Get()), cSampleRefs) << "the late call still holds its frame";

    EXPECT_EQ(1u, m_pPS->Release()) << "the late call's reference";
    m_pPS = nullptr;
    EXPECT_TRUE(IsWindow(hWnd));

    m_pCallback->OpenGate();
    m_owner.Run([] {});
    EXPECT_TRUE(m_pCallback->WaitFinished(0));
    EXPECT_FALSE(IsWindow(hWnd)) << "the last reference went on the owning thread";
    EXPECT_EQ(cLocks, g_serverLocks);
    EXPECT_EQ(cSampleRefs, RefCount(m_pSample.Get()));
    EXPECT_EQ(kStamp, SampleBytes(m_pSample.Get())[0]) << "the late call worked on the frame it was given";
}

// A message-only window of the owner, never shown: it needs no desktop.
TEST_F(DispatcherTest, HiddenWindowIsMessageOnly)
{
    const HWND hWnd = m_pPS->WindowForTesting();
    HWND hFound = nullptr;
    while ((hFound = FindWindowExA(HWND_MESSAGE, hFound, kClassName, nullptr)) && hFound != hWnd) {}
    EXPECT_EQ(hWnd, hFound) << "among the message-only windows";
    EXPECT_NE(GetDesktopWindow(), GetAncestor(hWnd, GA_PARENT));
    EXPECT_FALSE(IsWindowVisible(hWnd));
    char title[32] = "";
    GetWindowTextA(hWnd, title, sizeof(title));
    EXPECT_STREQ("CTransformPS APC", title);
    EXPECT_EQ(m_owner.ThreadId(), GetWindowThreadProcessId(hWnd, nullptr));
    EXPECT_EQ(S_OK, m_pPS->HandOffStatus());
}

TEST_F(DispatcherTest, LastReleaseOnTheOwnerDestroysTheWindowAtOnce)
{
    const LONG cLocks = g_serverLocks;
    const HWND hWnd = m_pPS->WindowForTesting();
    EXPECT_EQ(2u, m_pPS->AddRef());
    EXPECT_EQ(1u, m_pPS->Release());
    ULONG cRef = 1;
    m_owner.Run([&] { cRef = m_pPS->Release(); });
    m_pPS = nullptr;
    EXPECT_EQ(0u, cRef);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(cLocks, g_serverLocks);
    WNDCLASSA wc;
    EXPECT_FALSE(GetClassInfoA(g_hModule, kClassName, &wc)) << "the class went with its last window";
}

// The window procedure is in the module: a window left behind by a dispatcher
// that went on another thread holds the module until its thread destroys it.
TEST_F(DispatcherTest, WindowLeftOnTheOwnerHoldsTheModuleUntilDestroyed)
{
    const LONG cLocks = g_serverLocks;
    const HWND hWnd = m_pPS->WindowForTesting();
    m_owner.Block();
    EXPECT_EQ(0u, m_pPS->Release());
    m_pPS = nullptr;
    EXPECT_TRUE(IsWindow(hWnd));
    EXPECT_EQ(cLocks + 1, g_serverLocks);

    m_owner.Unblock();
    m_owner.Run([] {});
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(cLocks, g_serverLocks);
    WNDCLASSA wc;
    EXPECT_FALSE(GetClassInfoA(g_hModule, kClassName, &wc));
}

// The owning thread ended first and its window went with it: nothing to hold.
TEST(DispatcherLifetime, DispatcherOutlivingItsThreadHoldsNothing)
{
    const LONG cLocks = g_serverLocks;
    CTransformPS* pPS = nullptr;
    HWND hWnd = nullptr;
    {
        OwnerThread owner;
        owner.Run([&] { pPS = new (std::nothrow) CTransformPS(g_hModule); });
        ASSERT_NE(nullptr, pPS);
        hWnd = pPS->WindowForTesting();
    }
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(0u, pPS->Release());
    EXPECT_EQ(cLocks, g_serverLocks);
}

// The window is left behind, then its thread ends without pumping. Whether
// the system tells the window is up to the platform (Wine 8 does not): the
// count may stay held, but it never goes below what it was.
TEST(DispatcherLifetime, WindowEndingWithItsThreadNeverGivesBackTwice)
{
    const LONG cLocks = g_serverLocks;
    OwnerThread owner;
    CTransformPS* pPS = nullptr;
    owner.Run([&] { pPS = new (std::nothrow) CTransformPS(g_hModule); });
    ASSERT_NE(nullptr, pPS);
    const HWND hWnd = pPS->WindowForTesting();
    owner.BlockThenExit();
    EXPECT_EQ(0u, pPS->Release());
    EXPECT_EQ(cLocks + 1, g_serverLocks);

    owner.Unblock();
    ASSERT_TRUE(owner.Join(5000));
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_GE(g_serverLocks, cLocks);
    EXPECT_LE(g_serverLocks, cLocks + 1);
}

// Dispatchers made and destroyed at once on two threads: the class is
// registered and unregistered all the time, and every one gets its window.
TEST(DispatcherLifetime, ConcurrentDispatchersAlwaysGetTheirWindow)
{
    OwnerThread first;
    OwnerThread second;
    volatile LONG cMissing = 0;
    volatile LONG cMade = 0;
    HANDLE hDone[2] = { CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr) };
    auto churn = [&](HANDLE hEvent) {
        for (int i = 0; i < 300; ++i)
        {
            CTransformPS* pPS = new (std::nothrow) CTransformPS(g_hModule);
            if (!pPS) continue;
            InterlockedIncrement(&cMade);
            if (!pPS->WindowForTesting()) InterlockedIncrement(&cMissing);
            pPS->Release();
        }
        SetEvent(hEvent);
    };
    first.Post([&] { churn(hDone[0]); });
    second.Post([&] { churn(hDone[1]); });
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, hDone, TRUE, 60000));
    EXPECT_EQ(600, cMade);
    EXPECT_EQ(0, cMissing);
    CloseHandle(hDone[0]);
    CloseHandle(hDone[1]);
}

// ---- Owning threads that are gone ---------------------------------------------

// Nothing can ever handle a call for an ended owner: whether its post failed
// or its message died in the queue, the call gives back its frame, its
// reference and its module count, and the dispatcher can go.
struct EndedOwnerCase
{
    const char* name;
    bool bQueuedBeforeTheEnd;  // else the owner has ended before the frame
};

class EndedOwnerTest : public testing::TestWithParam<EndedOwnerCase> {};

TEST_P(EndedOwnerTest, LostCallLetsGoOfEverything)
{
    const EndedOwnerCase& c = GetParam();
    const LONG cLocks = g_serverLocks;
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    ComPtr<IMFSample> pSample = MakeSample(PatternBytes(kSize, 3));
    const ULONG cSampleRefs = RefCount(pSample.Get());
    const ULONG cCallbackRefs = RefCount(pCallback->Unknown());
    CTransformPS* pPS = nullptr;
    auto frame = [&] { return CallFor(pPS, pSample.Get()).hr; };
    {
        OwnerThread owner;
        owner.Run([&] { pPS = new (std::nothrow) CTransformPS(g_hModule); });
        ASSERT_NE(nullptr, pPS);
        pPS->SetCallbacks(pCallback->AsCallback(), nullptr);
        owner.BlockThenExit();
        if (c.bQueuedBeforeTheEnd)
        {
            EXPECT_EQ(VDCALBK_ERR_DROP, frame());
        }
        owner.Unblock();
        ASSERT_TRUE(owner.Join(5000));
    }

    // Skipped at once: nothing is posted to an ended owner, nothing waited for.
    const LONG cPosted = pPS->PostedCallsForTesting();
    EXPECT_EQ(VDCALBK_ERR_DROP, frame());
    EXPECT_EQ(cPosted, pPS->PostedCallsForTesting());
    EXPECT_EQ(0u, pPS->Release()) << "no call holds the dispatcher";
    EXPECT_EQ(cSampleRefs, RefCount(pSample.Get())) << "no call holds the frame";
    EXPECT_EQ(cLocks, g_serverLocks);
    EXPECT_EQ(cCallbackRefs, RefCount(pCallback->Unknown()));
    EXPECT_EQ(0u, pCallback->CallCount());
}

const EndedOwnerCase kEndedOwnerCases[] = {
    { "CallQueuedWhenTheOwnerEnded", true },
    { "OwnerEndedBeforeTheFrame", false },
};

INSTANTIATE_TEST_SUITE_P(Owners, EndedOwnerTest, testing::ValuesIn(kEndedOwnerCases),
                         [](const testing::TestParamInfo<EndedOwnerCase>& info) { return info.param.name; });

// ---- Thread exit --------------------------------------------------------------

// A window of another module whose class has the same name, and whose window
// word happens to hold what an orphan of ours holds, is not ours to destroy:
// a thread's end leaves it and the module count alone.
struct ThreadExitCase
{
    const char* name;
    bool bOrphanOfOursElsewhere;  // the sweep cannot return at once
};

class ThreadExitTest : public testing::TestWithParam<ThreadExitCase> {};

TEST_P(ThreadExitTest, LeavesWindowsOfOtherModulesAlone)
{
    const ThreadExitCase& c = GetParam();
    OwnerThread orphanOwner;
    if (c.bOrphanOfOursElsewhere)
    {
        CTransformPS* pPS = nullptr;
        orphanOwner.Run([&] { pPS = new (std::nothrow) CTransformPS(g_hModule); });
        ASSERT_NE(nullptr, pPS);
        orphanOwner.Block();
        EXPECT_EQ(0u, pPS->Release());
    }
    const LONG cLocks = g_serverLocks;

    // Any module handle other than this program's will do for the class.
    const HINSTANCE hOther = GetModuleHandleA("kernel32.dll");
    ASSERT_NE(static_cast<HMODULE>(hOther), g_hModule);
    OwnerThread other;
    HWND hForeign = nullptr;
    other.Run([&] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &DefWindowProcA;
        wc.hInstance = hOther;
        wc.lpszClassName = kClassName;
        RegisterClassA(&wc);
        hForeign = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, hOther, nullptr);
        SetWindowLongPtrA(hForeign, GWLP_USERDATA, 1);
        CDispatcherWindows::OnThreadDetach();
    });
    ASSERT_NE(nullptr, hForeign);
    EXPECT_TRUE(IsWindow(hForeign));
    EXPECT_EQ(1, GetWindowLongPtrA(hForeign, GWLP_USERDATA));
    EXPECT_EQ(cLocks, g_serverLocks);
    other.Run([&] {
        DestroyWindow(hForeign);
        UnregisterClassA(kClassName, hOther);
    });
    orphanOwner.Unblock();
    orphanOwner.Run([] {});
}

const ThreadExitCase kThreadExitCases[] = {
    { "NoOrphanOfOurs", false },
    { "OrphanOfOursOnAnotherThread", true },
};

INSTANTIATE_TEST_SUITE_P(Sweeps, ThreadExitTest, testing::ValuesIn(kThreadExitCases),
                         [](const testing::TestParamInfo<ThreadExitCase>& info) { return info.param.name; });
