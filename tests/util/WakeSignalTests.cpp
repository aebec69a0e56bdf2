// The wake-up of a thread that waits for another: by the word where the
// system can wait on an address, by the event elsewhere (forced here, since
// every platform the tests run on has the address).
#include "support/EventWake.h"
#include "support/TimeMs.h"
#include "util/WakeSignal.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// Two threads hand a turn to each other through two signals.
struct PingPong
{
    static const int kTurns = 2000;
    // Far beyond a wake-up's delay on a loaded machine: a wait that lasts it
    // was never woken.
    static const DWORD kBoundMs = 20000;

    static DWORD WINAPI Answer(void* pContext)
    {
        auto* pThis = static_cast<PingPong*>(pContext);
        for (int i = 0; i < kTurns && !pThis->bStop; ++i)
        {
            if (!pThis->Wait(pThis->ping)) break;
            pThis->pong.Set();
        }
        return 0;
    }

    // False when the turn never came, or came only with the wait's end.
    bool Wait(CWakeSignal& signal)
    {
        bool bSet = false;
        const bool bToTheBound = TimeMs([&] { bSet = signal.Wait(kBoundMs); }) >= kBoundMs;
        if (bToTheBound) InterlockedIncrement(&cWaitsToTheBound);
        if (!bSet) InterlockedIncrement(&cMissed);
        return bSet && !bToTheBound;
    }

    CWakeSignal ping;
    CWakeSignal pong;
    volatile LONG cWaitsToTheBound = 0;
    volatile LONG cMissed = 0;
    volatile bool bStop = false;
};

// true: the event forced on.
class WakeSignalTest : public testing::TestWithParam<bool>
{
protected:
    WakeSignalTest()
    {
        if (GetParam()) m_pEventWake.reset(new EventWake());
    }

    std::unique_ptr<EventWake> m_pEventWake;
};

TEST_P(WakeSignalTest, SetIsKeptForOneWaitOnly)
{
    CWakeSignal signal;
    ASSERT_EQ(S_OK, signal.Status());
    EXPECT_TRUE(!GetParam() || !signal.WaitsOnAddress());
    EXPECT_FALSE(signal.Wait(0));
    signal.Set();
    signal.Set();
    EXPECT_TRUE(signal.Wait(0)) << "a set with nobody waiting is kept";
    EXPECT_FALSE(signal.Wait(0)) << "taken by the first wait, however often it was set";
    signal.Set();
    EXPECT_TRUE(signal.Wait(INFINITE));
}

// A wait without a set lasts its bound: by the clock at least most of it,
// which load only lengthens.
TEST_P(WakeSignalTest, WaitWithoutASetEndsAtItsBound)
{
    CWakeSignal signal;
    bool bSet = true;
    EXPECT_GE(TimeMs([&] { bSet = signal.Wait(200); }), 150.0);
    EXPECT_FALSE(bSet);
}

// Every set wakes the thread that waits, whether it came before or during
// the wait: none of thousands of turns waits out its bound.
TEST_P(WakeSignalTest, EveryTurnOfAPingPongIsWokenInTime)
{
    PingPong game;
    HANDLE hThread = CreateThread(nullptr, 0, &PingPong::Answer, &game, 0, nullptr);
    ASSERT_NE(nullptr, hThread);
    for (int i = 0; i < PingPong::kTurns; ++i)
    {
        game.ping.Set();
        if (!game.Wait(game.pong)) break;
    }
    // Lets the other thread go should a turn have been missed.
    game.bStop = true;
    game.ping.Set();
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    EXPECT_EQ(0, game.cMissed);
    EXPECT_EQ(0, game.cWaitsToTheBound);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WakeSignalTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Event" : "Fastest");
                         });

// Wherever the system's API set has the address wait, the signal finds it.
TEST(WakeSignal, WaitsOnAnAddressWhereTheSystemCan)
{
    const HMODULE hApiSet = LoadLibraryA("api-ms-win-core-synch-l1-2-0.dll");
    const bool bSystemCan = hApiSet && GetProcAddress(hApiSet, "WaitOnAddress") && GetProcAddress(hApiSet, "WakeByAddressSingle");
    if (hApiSet) FreeLibrary(hApiSet);
    if (!bSystemCan) GTEST_SKIP() << "this system cannot wait on an address";
    EXPECT_TRUE(CWakeSignal().WaitsOnAddress());
}
}
