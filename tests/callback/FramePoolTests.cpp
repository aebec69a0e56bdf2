// The pool of the provided frames' buffers on its own: how many it keeps as
// the number downstream holds at once changes, and that a buffer downstream
// still holds outlives the pool's end, on any thread, and is freed then.
#include "callback/CFramePool.h"
#include "util/ModuleLock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
const DWORD kBytes = 4096;

ULONG RefCount(IUnknown* pObject)
{
    pObject->AddRef();
    return pObject->Release();
}

// Every pool buffer holds one module count while it lives.
LONG LiveBuffers(LONG cBefore)
{
    return InterlockedCompareExchange(&g_serverLocks, 0, 0) - cBefore;
}

BYTE* DataOf(IMFMediaBuffer* pBuffer)
{
    BYTE* pData = nullptr;
    pBuffer->Lock(&pData, nullptr, nullptr);
    pBuffer->Unlock();
    return pData;
}

// Downstream as a queue that holds the latest cHeld frames it was given.
struct Downstream
{
    HRESULT Frame(CFramePool& pool, size_t cHeld, DWORD cb = kBytes)
    {
        while (!held.empty() && held.size() >= cHeld) held.pop_front();
        ComPtr<IMFMediaBuffer> pBuffer;
        const HRESULT hr = pool.Take(cb, BufferPlacement::Anywhere, pBuffer.put());
        if (SUCCEEDED(hr)) held.push_back(pBuffer);
        return hr;
    }

    std::deque<ComPtr<IMFMediaBuffer>> held;
};

struct PatternCase
{
    const char* name;
    size_t cBurst;   // held at once first, then all let go; 0: no burst
    size_t cSteady;  // then held at once for the rest of the stream
};

class FramePoolPatternTest : public testing::TestWithParam<PatternCase> {};
}

// After a burst is over, the pool gives back what the stream no longer uses
// within a few dozen frames, yet keeps every buffer the steady state needs:
// no frame of it makes a buffer anew.
TEST_P(FramePoolPatternTest, KeepsOnlyWhatRecentFramesHadInUse)
{
    const PatternCase& c = GetParam();
    const LONG cBefore = InterlockedCompareExchange(&g_serverLocks, 0, 0);
    {
        CFramePool pool;
        Downstream downstream;
        for (size_t n = 0; n < c.cBurst; ++n) ASSERT_EQ(S_OK, downstream.Frame(pool, c.cBurst));
        downstream.held.clear();

        std::set<const BYTE*> steadyBuffers;
        for (int n = 0; n < 160; ++n)
        {
            ASSERT_EQ(S_OK, downstream.Frame(pool, c.cSteady));
            if (n >= 100) steadyBuffers.insert(DataOf(downstream.held.back().Get()));
        }
        EXPECT_EQ(0, pool.FreeCount()) << "free buffers kept beyond what the stream uses";
        EXPECT_EQ(static_cast<LONG>(c.cSteady), LiveBuffers(cBefore));
        EXPECT_EQ(c.cSteady, steadyBuffers.size()) << "the steady state made buffers anew";

        downstream.held.clear();
        EXPECT_EQ(static_cast<int>(c.cSteady), pool.FreeCount()) << "a buffer let go of comes back";
    }
    EXPECT_EQ(0, LiveBuffers(cBefore));
}

INSTANTIATE_TEST_SUITE_P(Patterns, FramePoolPatternTest,
                         testing::Values(PatternCase{ "burst8_then2", 8, 2 }, PatternCase{ "burst8_then1", 8, 1 },
                                         PatternCase{ "burst5_then3", 5, 3 }, PatternCase{ "steady8", 0, 8 },
                                         PatternCase{ "steady2", 0, 2 }),
                         [](const testing::TestParamInfo<PatternCase>& info) { return info.param.name; });

namespace
{
// How the pool lets go while downstream still holds some of its buffers.
enum class PoolEnd
{
    Destroyed,
    LetGoOfAll,   // the stream ended or its type changed
    LetGoOfFree,  // a flush: the held ones come back
};

struct EndCase
{
    const char* name;
    PoolEnd end;
};

class FramePoolEndTest : public testing::TestWithParam<EndCase> {};
}

// A held buffer keeps what was written into it past the pool's end, and is
// freed with downstream's last reference; only a flush takes it back.
TEST_P(FramePoolEndTest, LetsGoOfTheFreeBuffersAndLeavesTheHeldOnesToDownstream)
{
    const EndCase& c = GetParam();
    const LONG cBefore = InterlockedCompareExchange(&g_serverLocks, 0, 0);
    auto pPool = std::make_unique<CFramePool>();
    Downstream downstream;
    for (int n = 0; n < 5; ++n) ASSERT_EQ(S_OK, downstream.Frame(*pPool, 5));
    downstream.held.resize(3);
    ASSERT_EQ(2, pPool->FreeCount());
    for (size_t n = 0; n < downstream.held.size(); ++n)
        std::memset(DataOf(downstream.held[n].Get()), 0x40 + static_cast<int>(n), kBytes);

    switch (c.end)
    {
    case PoolEnd::Destroyed: pPool.reset(); break;
    case PoolEnd::LetGoOfAll: pPool->LetGoOfAll(); break;
    case PoolEnd::LetGoOfFree: pPool->LetGoOfFree(); break;
    }
    const bool bComesBack = c.end == PoolEnd::LetGoOfFree;
    if (pPool)
    {
        EXPECT_EQ(0, pPool->FreeCount());
    }
    EXPECT_EQ(3, LiveBuffers(cBefore)) << "the free buffers stayed, or a held one went";
    for (size_t n = 0; n < downstream.held.size(); ++n)
    {
        IMFMediaBuffer* pBuffer = downstream.held[n].Get();
        EXPECT_EQ(bComesBack ? 2u : 1u, RefCount(pBuffer)) << "buffer " << n;
        const std::vector<BYTE> expected(kBytes, static_cast<BYTE>(0x40 + n));
        EXPECT_EQ(0, std::memcmp(expected.data(), DataOf(pBuffer), kBytes)) << "buffer " << n;
    }

    downstream.held.clear();
    EXPECT_EQ(bComesBack ? 3 : 0, LiveBuffers(cBefore));
    if (pPool)
    {
        EXPECT_EQ(bComesBack ? 3 : 0, pPool->FreeCount());
    }
    pPool.reset();
    EXPECT_EQ(0, LiveBuffers(cBefore));
}

INSTANTIATE_TEST_SUITE_P(Ends, FramePoolEndTest,
                         testing::Values(EndCase{ "destroyed", PoolEnd::Destroyed },
                                         EndCase{ "let_go_of_all", PoolEnd::LetGoOfAll },
                                         EndCase{ "flush", PoolEnd::LetGoOfFree }),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// Frames of another size: the free buffers of the old one go at the first
// frame of the new one, and a held one as soon as it is free.
TEST(FramePoolTest, ANewFrameSizeLetsGoOfTheOldOnes)
{
    const LONG cBefore = InterlockedCompareExchange(&g_serverLocks, 0, 0);
    CFramePool pool;
    Downstream downstream;
    for (int n = 0; n < 4; ++n) ASSERT_EQ(S_OK, downstream.Frame(pool, 4));
    downstream.held.resize(1);
    ASSERT_EQ(S_OK, downstream.Frame(pool, 2, 2 * kBytes));
    EXPECT_EQ(0, pool.FreeCount());
    EXPECT_EQ(2, LiveBuffers(cBefore)) << "free buffers of the old size stayed";
    downstream.held.pop_front();
    ASSERT_EQ(S_OK, downstream.Frame(pool, 2, 2 * kBytes));
    EXPECT_EQ(2, LiveBuffers(cBefore)) << "the held buffer of the old size stayed once free";
    DWORD cbMax = 0;
    for (const ComPtr<IMFMediaBuffer>& pBuffer : downstream.held)
    {
        ASSERT_EQ(S_OK, pBuffer->GetMaxLength(&cbMax));
        EXPECT_EQ(2 * kBytes, cbMax);
    }
}

// Downstream lets go on its own threads while the pool ends or takes: each
// buffer is freed once, by whoever lets go last.
TEST(FramePoolTest, DownstreamLetsGoOnAnotherThreadWhileThePoolEnds)
{
    const LONG cBefore = InterlockedCompareExchange(&g_serverLocks, 0, 0);
    for (int round = 0; round < 200; ++round)
    {
        auto pPool = std::make_unique<CFramePool>();
        Downstream downstream;
        for (int n = 0; n < 8; ++n) ASSERT_EQ(S_OK, downstream.Frame(*pPool, 8));
        std::thread releaser([held = std::move(downstream.held)]() mutable {
            while (!held.empty()) held.pop_front();
        });
        downstream.held.clear();
        // No return before the join: a joinable thread's end would end the process.
        const HRESULT hrTaken = round % 2 ? downstream.Frame(*pPool, 1) : S_OK;
        if (round % 4 < 2) pPool->LetGoOfAll();
        pPool.reset();
        releaser.join();
        ASSERT_EQ(S_OK, hrTaken) << "round " << round;
        downstream.held.clear();
        ASSERT_EQ(0, LiveBuffers(cBefore)) << "round " << round;
    }
}
