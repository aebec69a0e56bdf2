// On which thread the application's callback runs, the bounded hand-off,
// rebinding while frames flow, and the lifetime of the hidden window.
#include "callback/CallbackFixture.h"
#include "support/OwnerThread.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
DWORD ElapsedMs(DWORD dwStart) { return GetTickCount() - dwStart; }

enum class Streamer { BindingThread, OtherThread };

struct ThreadCase
{
    const char* name;
    bool bCallInSameThread;
    Streamer streamer;
    bool bRunsOnBindingThread;
};

class ThreadModeTest : public CallbackTest, public testing::WithParamInterface<ThreadCase> {};

TEST_P(ThreadModeTest, CallbackRunsOnTheChosenThread)
{
    const ThreadCase& c = GetParam();
    Negotiate();
    OwnerThread owner;
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    pCallback->SetAnswers({ VDCALBK_ERR_DELIVERLASTFRAME });
    owner.Run([&] { Bind(pCallback->Unknown(), c.bCallInSameThread); });

    FrameResult result;
    DWORD dwStreamingThread = GetCurrentThreadId();
    if (c.streamer == Streamer::BindingThread)
        owner.Run([&] { result = RunFrame(1); dwStreamingThread = GetCurrentThreadId(); });
    else
        result = RunFrame(1);

    // The answer reaches the stage from either thread: a last frame of zeros.
    ASSERT_EQ(S_OK, result.hr);
    EXPECT_EQ(std::vector<BYTE>(kFrameBytes, 0), result.pixels);
    ASSERT_EQ(1u, pCallback->CallCount());
    const DWORD dwExpected = c.bRunsOnBindingThread ? owner.ThreadId() : dwStreamingThread;
    EXPECT_EQ(dwExpected, pCallback->Calls()[0].dwThreadId);
}

const ThreadCase kThreadCases[] = {
    { "StreamingThreadChosen_FramesFromBinder", false, Streamer::BindingThread, true },
    { "StreamingThreadChosen_FramesFromOther", false, Streamer::OtherThread, false },
    { "BindingThreadChosen_FramesFromBinder_Direct", true, Streamer::BindingThread, true },
    { "BindingThreadChosen_FramesFromOther_HandedOver", true, Streamer::OtherThread, true },
};

INSTANTIATE_TEST_SUITE_P(Threads, ThreadModeTest, testing::ValuesIn(kThreadCases),
                         [](const testing::TestParamInfo<ThreadCase>& info) { return info.param.name; });

TEST_F(CallbackTest, SlowCallbackOnTheOwningThreadCostsAFrameNotTheStream)
{
    Negotiate();
    OwnerThread owner;
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    pCallback->CloseGate();
    owner.Run([&] { Bind(pCallback->Unknown(), true); });

    // The frame waits out the hand-off's bound, not the call.
    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, RunFrame(1).hr);
    EXPECT_GE(ElapsedMs(dwStart), 400u);
    ASSERT_TRUE(pCallback->WaitStarted(10000)) << "the late call runs";
    EXPECT_FALSE(pCallback->WaitFinished(0)) << "the frame came back before its call ended";

    // Busy: skipped at once (no call handed over), without calling the application.
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, RunFrame(2).hr);
    EXPECT_EQ(1u, pCallback->CallCount());

    // The late call runs to its end; then frames reach the application again,
    // the first one marked as a discontinuity.
    pCallback->OpenGate();
    ASSERT_TRUE(pCallback->WaitForCall(5000));
    owner.Run([] {});
    EXPECT_EQ(1, owner.CallMessagesTaken()) << "the skipped frame handed over no call";
    FrameResult result;
    for (BYTE seed = 3; seed < 100 && result.hr != S_OK; ++seed)
    {
        result = RunFrame(seed);
        if (result.hr != S_OK) Sleep(10);
    }
    EXPECT_EQ(S_OK, result.hr);
    EXPECT_TRUE(result.bDiscontinuity);
    EXPECT_EQ(2u, pCallback->CallCount());
}

TEST_F(CallbackTest, OwningThreadWithoutAMessageLoopSkipsEveryFrame)
{
    Negotiate();
    OwnerThread silentOwner;
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    silentOwner.Run([&] { Bind(pCallback->Unknown(), true); });
    silentOwner.Block();

    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, RunFrame(1).hr);
    EXPECT_GE(ElapsedMs(dwStart), 400u);
    // Still busy, whatever the calling-thread choice now says: skipped at once.
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, RunFrame(2).hr);
    ASSERT_EQ(S_OK, m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0));
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, RunFrame(3).hr);
    EXPECT_EQ(0u, pCallback->CallCount());

    // Binding again (here another object) replaces the stuck dispatcher.
    ComPtr<TestCallback> pOther = TestCallback::Create();
    Bind(pOther->Unknown(), false);
    EXPECT_EQ(S_OK, RunFrame(4).hr);
    EXPECT_EQ(1u, pOther->CallCount());

    // Pumping again, the owner finds the one call that the first frame handed
    // over, withdrawn when its wait ended: the application never sees it.
    silentOwner.Unblock();
    silentOwner.Run([] {});
    EXPECT_EQ(1, silentOwner.CallMessagesTaken()) << "the skipped frames handed over no call";
    EXPECT_EQ(0u, pCallback->CallCount());
}

struct RebindCase
{
    const char* name;
    TestCallback::Exposes next;
    bool bNextCalled;
};

class RebindInsideTest : public CallbackTest, public testing::WithParamInterface<RebindCase> {};

// Bound from inside the call, on the streaming thread: the current call ends
// with the old object, the next frame goes to the new one.
TEST_P(RebindInsideTest, TakesEffectAfterTheCall)
{
    Negotiate();
    ComPtr<TestCallback> pFirst = TestCallback::Create();
    ComPtr<TestCallback> pNext = TestCallback::Create(GetParam().next);
    pFirst->SetHook([&](size_t) { m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pNext->Unknown()); });
    pFirst->DrawIntoFrames(true);
    Bind(pFirst->Unknown());

    FrameResult first = RunFrame(1);
    ASSERT_EQ(S_OK, first.hr);
    EXPECT_EQ(0xA0, first.pixels[0]);  // the old object finished its frame
    FrameResult second = RunFrame(2);
    ASSERT_EQ(S_OK, second.hr);
    EXPECT_EQ(1u, pFirst->CallCount());
    EXPECT_EQ(GetParam().bNextCalled ? 1u : 0u, pNext->CallCount());
    if (!GetParam().bNextCalled) { EXPECT_EQ(PatternBytes(kFrameBytes, 2), second.pixels); }
}

const RebindCase kRebinds[] = {
    { "ToAnotherCallback", TestCallback::Exposes::Callback, true },
    { "ToASecondFormCallback", TestCallback::Exposes::Callback2, true },
    { "ToAnObjectWithNeither", TestCallback::Exposes::Neither, false },
};

INSTANTIATE_TEST_SUITE_P(Objects, RebindInsideTest, testing::ValuesIn(kRebinds),
                         [](const testing::TestParamInfo<RebindCase>& info) { return info.param.name; });

TEST_F(CallbackTest, RebindingFromAnotherThreadWaitsForTheFrameInProgress)
{
    Negotiate();
    ComPtr<TestCallback> pFirst = TestCallback::Create();
    ComPtr<TestCallback> pNext = TestCallback::Create();
    HANDLE hInCall = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> dwCallEnded{ 0 }, dwSetReturned{ 0 };
    pFirst->SetHook([&](size_t) {
        SetEvent(hInCall);
        Sleep(300);
        dwCallEnded = GetTickCount();
    });
    Bind(pFirst->Unknown());

    std::thread rebinder([&] {
        WaitForSingleObject(hInCall, 5000);
        m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pNext->Unknown());
        dwSetReturned = GetTickCount();
    });
    EXPECT_EQ(S_OK, RunFrame(1).hr);
    rebinder.join();
    CloseHandle(hInCall);

    EXPECT_GE(dwSetReturned.load(), dwCallEnded.load());
    EXPECT_EQ(S_OK, RunFrame(2).hr);
    EXPECT_EQ(1u, pFirst->CallCount());
    EXPECT_EQ(1u, pNext->CallCount());
    // The first dispatcher went on the rebinding thread; its window goes here.
    PumpMessages();
}

// A hand-off that outlived its wait still writes into its own frame; a later
// frame never shares that buffer.
TEST_F(CallbackTest, LateCallKeepsItsOwnBuffer)
{
    Negotiate();
    OwnerThread owner;
    ComPtr<TestCallback> pLate = TestCallback::Create();
    HANDLE hRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The late call draws into its frame only once the next frame has gone out.
    pLate->SetHook([&](size_t index) {
        WaitForSingleObject(hRelease, 10000);
        std::memset(reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pLate->Calls().at(index).pData)), 0xEE, 4);
    });
    owner.Run([&] { Bind(pLate->Unknown(), true); });
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, RunFrame(1).hr);

    ComPtr<TestCallback> pNext = TestCallback::Create();
    Bind(pNext->Unknown(), false);
    FrameResult second = RunFrame(2);
    ASSERT_EQ(S_OK, second.hr);
    SetEvent(hRelease);
    ASSERT_TRUE(pLate->WaitForCall(5000));
    CloseHandle(hRelease);

    EXPECT_NE(pLate->Calls().at(0).pData, pNext->Calls().at(0).pData);
    EXPECT_EQ(PatternBytes(kFrameBytes, 2), second.pixels);
    EXPECT_EQ(S_OK, RunFrame(3).hr);
    EXPECT_EQ(PatternBytes(kFrameBytes, 2), pNext->Calls().at(0).pixels);
}

// The hidden window's procedure lives in the DLL: while a window outlives its
// dispatcher, the DLL must not be unloadable.
TEST_F(CallbackTest, OrphanedWindowKeepsTheModuleUntilItsThreadDestroysIt)
{
    PumpMessages();
    Negotiate();
    OwnerThread owner;
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    owner.Run([&] { Bind(pCallback->Unknown(), true); });
    owner.Block();

    // The last references go on this thread, not the window's.
    m_pStore.Reset();
    m_pTransform.Reset();
    EXPECT_EQ(S_FALSE, ComponentDll::Instance().CanUnloadNow());

    // Once the owner pumps again (the task runs behind what was queued).
    owner.Unblock();
    owner.Run([] {});
    EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow());
}
}

namespace
{
TEST_F(CallbackTest, OrphanedWindowGivesTheModuleBackWhenItsThreadEnds)
{
    OwnerThread owner;
    ComPtr<TestCallback> pCallback = BindOnOwnerAboutToEnd(owner);
    m_pStore.Reset();
    m_pTransform.Reset();
    EXPECT_EQ(S_FALSE, ComponentDll::Instance().CanUnloadNow());

    // The thread ends without looking at its queue again.
    owner.Unblock();
    ASSERT_TRUE(owner.Join(5000));
    EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow());
}
}
