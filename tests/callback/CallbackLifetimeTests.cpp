// What outlives the transform, and what the module count says meanwhile: late
// and queued hand-offs, an owning thread that ends, a store kept by the host,
// and a transform released by a host that holds the store's lock.
#include "callback/CallbackFixture.h"
#include "settings/Liveness.h"
#include "support/OwnerThread.h"

#include <future>

namespace
{
ULONG RefCount(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// How a handed-over call is still outstanding when the host lets go.
enum class Outstanding { RunningLate, StillQueued };

struct HandOffCase
{
    const char* name;
    Outstanding outstanding;
};

class OutstandingHandOffTest : public CallbackTest, public testing::WithParamInterface<HandOffCase> {};

// Until the call has run, or its owner has taken its message, the message and
// the call's stack are module code: the module must not be unloadable even
// though the transform is gone. And nothing new reaches the application once
// the transform's last Release has returned: a call still queued never runs,
// and the object is released with the transform; a call already running runs
// to its end, and the object is released then.
TEST_P(OutstandingHandOffTest, HoldsTheModuleButCallsNothingAfterTheLastRelease)
{
    const HandOffCase& c = GetParam();
    const bool bRunning = c.outstanding == Outstanding::RunningLate;
    PumpMessages();
    Negotiate();
    OwnerThread owner;
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    HANDLE hRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    pCallback->SetHook([&](size_t) { WaitForSingleObject(hRelease, 10000); });
    owner.Run([&] { Bind(pCallback->Unknown(), true); });
    if (!bRunning) owner.Block();

    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, RunFrame(1).hr) << "skipped after the wait";
    if (bRunning)
    {
        EXPECT_TRUE(pCallback->WaitStarted(2000));
    }
    m_pStore.Reset();
    EXPECT_EQ(0u, m_pTransform.Detach()->Release());
    EXPECT_EQ(S_FALSE, ComponentDll::Instance().CanUnloadNow());
    if (!bRunning)
    {
        EXPECT_EQ(1u, RefCount(pCallback->Unknown())) << "released with the transform";
    }

    SetEvent(hRelease);
    owner.Unblock();
    if (bRunning)
    {
        EXPECT_TRUE(pCallback->WaitForCall(5000)) << "the call runs to its end";
    }
    owner.Run([] {});
    EXPECT_EQ(bRunning ? 1u : 0u, pCallback->CallCount());
    EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow());
    EXPECT_EQ(1u, RefCount(pCallback->Unknown()));
    CloseHandle(hRelease);
}

const HandOffCase kHandOffCases[] = {
    { "CallStillRunningOnTheOwner", Outstanding::RunningLate },
    { "CallStillQueuedForTheOwner", Outstanding::StillQueued },
};

INSTANTIATE_TEST_SUITE_P(HandOffs, OutstandingHandOffTest, testing::ValuesIn(kHandOffCases),
                         [](const testing::TestParamInfo<HandOffCase>& info) { return info.param.name; });

// When the owning thread ends with a call still queued, nothing will ever
// handle it: the dispatcher, the application's object and the frame go.
struct DeadOwnerCase
{
    const char* name;
    bool bTransformGoesFirst;
};

class DeadOwnerTest : public CallbackTest, public testing::WithParamInterface<DeadOwnerCase> {};

TEST_P(DeadOwnerTest, LetsGoOfTheCallbackObject)
{
    const DeadOwnerCase& c = GetParam();
    OwnerThread owner;
    ComPtr<TestCallback> pCallback = BindOnOwnerAboutToEnd(owner);
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, RunFrame(1).hr);
    if (c.bTransformGoesFirst)
    {
        m_pStore.Reset();
        m_pTransform.Reset();
    }
    owner.Unblock();
    ASSERT_TRUE(owner.Join(5000));

    if (!c.bTransformGoesFirst)
    {
        // Frames are skipped (at once: the dispatcher's own tests show that
        // nothing is posted to an ended owner), the application untouched.
        EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, RunFrame(2).hr);
        m_pStore.Reset();
        m_pTransform.Reset();
    }
    EXPECT_EQ(0u, pCallback->CallCount());
    EXPECT_EQ(1u, RefCount(pCallback->Unknown())) << "nobody else holds the application's object";
    EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow());
}

const DeadOwnerCase kDeadOwnerCases[] = {
    { "OwnerEndsWhileTheTransformLives", false },
    { "OwnerEndsAfterTheTransformWent", true },
};

INSTANTIATE_TEST_SUITE_P(Owners, DeadOwnerTest, testing::ValuesIn(kDeadOwnerCases),
                         [](const testing::TestParamInfo<DeadOwnerCase>& info) { return info.param.name; });

// The host keeps the store, lets the transform go and binds through the
// store alone: letting go of the store lets go of the object too.
TEST_F(CallbackTest, StoreKeptAfterItsTransformReleasesTheObjectAtTheEnd)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    m_pTransform.Reset();
    EXPECT_EQ(S_OK, m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown()));
    EXPECT_EQ(S_OK, m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0));
    m_pStore.Reset();
    PumpMessages();
    EXPECT_EQ(1u, RefCount(pCallback->Unknown()));
    EXPECT_EQ(0u, pCallback->CallCount());
    EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow());
}

// A notification on another thread waits for the store lock that the host
// holds while it releases the transform. The release must not wait for that
// notification; the transform goes once the notification is done.
TEST_F(CallbackTest, ReleaseUnderTheStoreLockDoesNotWaitForANotification)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    pCallback->CloseGate();
    // A skipped frame takes the callback lock no more after its call, so it
    // can end while the notification holds that lock.
    pCallback->SetResult(VDCALBK_ERR_DROP);
    Bind(pCallback->Unknown(), false);

    // A frame holds the callback lock, so the notification stops at it.
    std::future<HRESULT> frame = std::async(std::launch::async, [&] { return RunFrame(1).hr; });
    ASSERT_TRUE(pCallback->WaitStarted(5000));
    const ULONG cBefore = RefCount(m_pTransform.Get());
    std::future<HRESULT> change = std::async(std::launch::async, [&] {
        return m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 1);
    });
    // The notification takes its reference on the transform as it begins,
    // after the change has left the store lock for good.
    RequireSoon([&] { return RefCount(m_pTransform.Get()) > cBefore; }, "the notification's start");
    ASSERT_EQ(std::future_status::timeout, change.wait_for(std::chrono::milliseconds(0)));

    // From here on nothing may leave the test with the store locked.
    ASSERT_EQ(S_OK, m_pStore->LockStore());
    pCallback->OpenGate();
    RequireFinishes(frame, "the frame");
    EXPECT_EQ(MF_E_TRANSFORM_NEED_MORE_INPUT, frame.get());
    // The notification now holds the callback lock, or is about to, and
    // cannot get past the store lock.
    std::future<void> release = std::async(std::launch::async, [&] { m_pTransform.Reset(); });
    RequireFinishes(release, "releasing the transform under the store lock");
    EXPECT_EQ(S_FALSE, ComponentDll::Instance().CanUnloadNow()) << "the notification still runs";

    EXPECT_EQ(S_OK, m_pStore->UnlockStore());
    RequireFinishes(change, "the notification after the unlock");
    EXPECT_EQ(S_OK, change.get());
    m_pStore.Reset();
    PumpMessages();
    EXPECT_EQ(1u, RefCount(pCallback->Unknown()));
    EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow());
}
}
