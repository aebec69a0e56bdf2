// The settings store: forwarding, when it notifies, its lock across threads,
// and the owner cutting its link.
#include "ChangeRecorder.h"
#include "GatedOwner.h"
#include "Liveness.h"

#include <gtest/gtest.h>
#include <mfapi.h>
#include <mferror.h>

#include <functional>
#include <future>

namespace
{
// Exercises a settings store through its public calls while an attached owner counts the
// notifications it receives. The fixture pairs one store with a ChangeRecorder on the heap; the
// tally is a separate member, so counts stay readable after a test deletes the owner. One
// table-driven test compares the store with a plain Media Foundation store, and the others cover
// nesting, re-entry, threads and cutting the owner link. Tests that use a second thread order the
// steps with futures and check them through RequireFinishes, so that a deadlock ends the program
// with a message.
const GUID KEY_A = {0x5a1f0c01, 0x7e2b, 0x4d19, {0x9a, 0x11, 0x3c, 0x40, 0x52, 0x6e, 0x71, 0x01}};
const GUID KEY_B = {0x5a1f0c02, 0x7e2b, 0x4d19, {0x9a, 0x11, 0x3c, 0x40, 0x52, 0x6e, 0x71, 0x02}};

class StoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(MyAttributes::CreateInstance(2, m_pStore.put()));
        // The recorder registers itself in its constructor, so every Set from here on is counted;
        // none has happened yet and the tally starts at zero.
        m_pOwner = new ChangeRecorder(m_pStore.Get(), m_tally);
    }
    // Deleting the recorder cuts its link while the store still exists. Tests that delete it
    // themselves must null the pointer, which makes this a no-op.
    void TearDown() override { delete m_pOwner; }

    // A missing key fails the test without ending it, and the caller then gets 0.
    UINT32 ValueOf(const GUID& key)
    {
        UINT32 value = 0;
        EXPECT_HRESULT_SUCCEEDED(m_pStore->GetUINT32(key, &value));
        return value;
    }

    ComPtr<MyAttributes> m_pStore;
    ChangeTally m_tally;
    // Null until SetUp gets past creating the store: googletest runs TearDown even after a fatal
    // failure in SetUp, and deleting null does nothing.
    ChangeRecorder* m_pOwner = nullptr;
};

// One step against the store, run the same way on a plain attribute store
// for the result and the contents to expect.
struct StoreStep
{
    const char* name;
    // Takes the base interface, so that one function can run on both the wrapped store and the
    // plain one.
    std::function<HRESULT(IMFAttributes*)> run;
    // Expected from the step alone; the notification for the seeded value is reset before the step
    // runs.
    LONG notifications;
};

// Item by item; objects by identity, which Wine's Compare does not do (it
// reports two stores holding the same object as different).
void ExpectSameItems(IMFAttributes* pExpected, IMFAttributes* pActual)
{
    UINT32 cExpected = 0;
    UINT32 cActual = 0;
    ASSERT_HRESULT_SUCCEEDED(pExpected->GetCount(&cExpected));
    ASSERT_HRESULT_SUCCEEDED(pActual->GetCount(&cActual));
    // Keys are unique within a store, so equal counts plus every expected key found below rule out
    // extra items in the actual store.
    ASSERT_EQ(cExpected, cActual);
    for (UINT32 i = 0; i < cExpected; ++i)
    {
        GUID key;
        PROPVARIANT value;
        PropVariantInit(&value);
        ASSERT_HRESULT_SUCCEEDED(pExpected->GetItemByIndex(i, &key, &value));
        PROPVARIANT actual;
        PropVariantInit(&actual);
        // Looked up by key rather than index, so the two stores need not hold their items in the
        // same order.
        EXPECT_HRESULT_SUCCEEDED(pActual->GetItem(key, &actual));
        BOOL bSame = FALSE;
        if (value.vt == VT_UNKNOWN)
            bSame = actual.vt == VT_UNKNOWN && actual.punkVal == value.punkVal;
        else
            EXPECT_HRESULT_SUCCEEDED(pActual->CompareItem(key, value, &bSame));
        EXPECT_TRUE(bSame) << "item " << i;
        // Both variants own copies from the stores: strings and byte arrays to free, object
        // references to release.
        PropVariantClear(&actual);
        PropVariantClear(&value);
    }
}

// The refused input for these tests. KEY_B stays as it was, which the item comparison confirms
// after the step.
HRESULT SetShortItem(IMFAttributes* p)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_I2;  // no attribute type: the store refuses it
    value.iVal = 3;
    return p->SetItem(KEY_B, value);
}

HRESULT SetUInt32Item(IMFAttributes* p)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_UI4;
    value.ulVal = 4;
    return p->SetItem(KEY_B, value);
}

// Each step gets a fresh pair of stores holding only KEY_A, so no row depends on the one before.
// The result, the contents and the number of notifications are all checked.
TEST_F(StoreTest, NotifiesOncePerSetOrOuterLockAndNeverForDeletions)
{
    static const UINT8 kBlob[] = {1, 2, 3};
    // Made once outside the loop and put into both stores, because object items are compared by
    // pointer.
    ComPtr<IMFAttributes> pObject;
    ASSERT_HRESULT_SUCCEEDED(MFCreateAttributes(pObject.put(), 1));

    const StoreStep steps[] = {
        {"SetItem", SetUInt32Item, 1},
        {"SetItem refused", SetShortItem, 1},
        {"SetUINT32", [](IMFAttributes* p) { return p->SetUINT32(KEY_B, 7); }, 1},
        {"SetUINT64", [](IMFAttributes* p) { return p->SetUINT64(KEY_B, 1ull << 40); }, 1},
        {"SetDouble", [](IMFAttributes* p) { return p->SetDouble(KEY_B, 2.5); }, 1},
        {"SetGUID", [](IMFAttributes* p) { return p->SetGUID(KEY_B, KEY_A); }, 1},
        {"SetString", [](IMFAttributes* p) { return p->SetString(KEY_B, L"text"); }, 1},
        {"SetBlob", [](IMFAttributes* p) { return p->SetBlob(KEY_B, kBlob, sizeof(kBlob)); }, 1},
        {"SetUnknown", [&](IMFAttributes* p) { return p->SetUnknown(KEY_B, pObject.Get()); }, 1},
        {"two Sets under one lock",
         [](IMFAttributes* p) {
             // Each Set alone would notify once; under an enclosing lock both are covered by the
             // single notification at the outer unlock.
             p->LockStore();
             p->SetUINT32(KEY_A, 2);
             HRESULT hr = p->SetUINT32(KEY_B, 3);
             p->UnlockStore();
             return hr;
         },
         1},
        {"a refused and an accepted Set under one lock",
         [](IMFAttributes* p) {
             p->LockStore();
             // The refused Set's error is what the step returns, so the accepted Set after it
             // cannot hide a difference in error codes.
             HRESULT hr = SetShortItem(p);
             p->SetUINT32(KEY_A, 2);
             p->UnlockStore();
             return hr;
         },
         1},
        {"DeleteItem", [](IMFAttributes* p) { return p->DeleteItem(KEY_A); }, 0},
        {"DeleteAllItems", [](IMFAttributes* p) { return p->DeleteAllItems(); }, 0},
        {"lock and unlock only",
         [](IMFAttributes* p) {
             p->LockStore();
             return p->UnlockStore();
         },
         0},
        {"DeleteItem under the lock",
         [](IMFAttributes* p) {
             p->LockStore();
             HRESULT hr = p->DeleteItem(KEY_A);
             p->UnlockStore();
             return hr;
         },
         0},
    };

    for (const StoreStep& step : steps)
    {
        SCOPED_TRACE(step.name);
        ComPtr<MyAttributes> pStore;
        ASSERT_HRESULT_SUCCEEDED(MyAttributes::CreateInstance(2, pStore.put()));
        ComPtr<IMFAttributes> pPlain;
        ASSERT_HRESULT_SUCCEEDED(MFCreateAttributes(pPlain.put(), 2));
        ChangeTally tally;
        // Declared after the store and the tally and therefore destroyed first; its destructor
        // still calls into the store.
        ChangeRecorder owner(pStore.Get(), tally);
        // Gives the deletion steps an existing item to remove, so their zero notifications are not
        // merely the result of having nothing to delete.
        ASSERT_HRESULT_SUCCEEDED(pStore->SetUINT32(KEY_A, 1));
        ASSERT_HRESULT_SUCCEEDED(pPlain->SetUINT32(KEY_A, 1));
        tally.calls = 0;

        HRESULT hrExpected = step.run(pPlain.Get());
        EXPECT_EQ(hrExpected, step.run(pStore.Get()));
        EXPECT_EQ(step.notifications, tally.calls);
        ExpectSameItems(pPlain.Get(), pStore.Get());
    }
}

TEST_F(StoreTest, RefusedSetReturnsTheInnerErrorAndStillNotifies)
{
    EXPECT_EQ(MF_E_INVALIDTYPE, SetShortItem(m_pStore.Get()));
    EXPECT_EQ(1, m_tally.calls);
}

TEST_F(StoreTest, NestedLocksNotifyAtTheOutermostUnlock)
{
    m_pStore->LockStore();
    m_pStore->LockStore();
    // Set at depth two. The third lock makes it three, the next two unlocks leave one with no
    // notification, and only the last unlock reaches zero and notifies.
    m_pStore->SetUINT32(KEY_A, 1);
    m_pStore->LockStore();
    EXPECT_EQ(S_OK, m_pStore->UnlockStore());
    EXPECT_EQ(S_OK, m_pStore->UnlockStore());
    EXPECT_EQ(0, m_tally.calls);
    EXPECT_EQ(S_OK, m_pStore->UnlockStore());
    EXPECT_EQ(1, m_tally.calls);
}

TEST_F(StoreTest, UnlockWithoutTheLockIsRefusedAndHarmless)
{
    m_pStore->SetUINT32(KEY_A, 1);
    // The count stays at the 1 from the Set: a refused unlock must neither notify nor disturb the
    // lock's bookkeeping.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_OWNER), m_pStore->UnlockStore());
    EXPECT_EQ(1, m_tally.calls);

    // Nor may another thread leave the lock that this one holds.
    m_pStore->LockStore();
    // The call must return its error at once, not wait for the lock; waiting would never end, as
    // this thread holds the lock until after the check.
    std::future<HRESULT> other = std::async(std::launch::async, [&] { return m_pStore->UnlockStore(); });
    RequireFinishes(other, "UnlockStore on another thread");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_OWNER), other.get());
    m_pStore->SetUINT32(KEY_A, 2);
    // Success here shows that this thread still owned the lock after the other thread's attempt.
    // The tally then goes from 1 to 2.
    EXPECT_EQ(S_OK, m_pStore->UnlockStore());
    EXPECT_EQ(2, m_tally.calls);
}

TEST_F(StoreTest, SetFromInsideTheNotificationNotifiesAgainAfterwards)
{
    // The recorder takes the action out before running it, so the inner Set's notification finds
    // none and the recursion stops at two: first for value 1, then for value 2.
    m_pOwner->RunOnce([&] { EXPECT_HRESULT_SUCCEEDED(m_pStore->SetUINT32(KEY_A, 2)); });
    ASSERT_HRESULT_SUCCEEDED(m_pStore->SetUINT32(KEY_A, 1));
    EXPECT_EQ(2, m_tally.calls);
    EXPECT_EQ(2u, ValueOf(KEY_A));
}

TEST_F(StoreTest, NotificationRunsWithTheLockReleased)
{
    DWORD dwOther = 0;
    m_pOwner->RunOnce([&] {
        // This Set needs the store lock from another thread. If the notifying thread still held
        // it, the wait below would time out and end the program.
        std::future<void> other = std::async(std::launch::async, [&] {
            dwOther = GetCurrentThreadId();
            m_pStore->SetUINT32(KEY_B, 5);
        });
        RequireFinishes(other, "a Set on another thread during a notification");
    });
    ASSERT_HRESULT_SUCCEEDED(m_pStore->SetUINT32(KEY_A, 1));
    // Fatal on a mismatch because both entries are indexed next. The recorder logs its thread
    // before running the action, so this thread comes first.
    ASSERT_EQ(2, m_tally.calls);
    EXPECT_EQ(GetCurrentThreadId(), m_tally.threads[0]);
    EXPECT_EQ(dwOther, m_tally.threads[1]);
}

// A changes the store and leaves the lock while B waits for it: A does not
// notify; B's final unlock does.
TEST_F(StoreTest, LastHolderAcrossThreadsNotifies)
{
    m_pStore->LockStore();
    m_pStore->SetUINT32(KEY_A, 1);

    std::promise<void> acquired;
    std::promise<void> go;
    std::future<void> bDone = std::async(std::launch::async, [&] {
        m_pStore->LockStore();
        acquired.set_value();
        go.get_future().wait();
        m_pStore->UnlockStore();
    });
    // A claim is counted for the holder and for a waiter, so 2 means B is already queued.
    // Unlocking earlier could let this thread be the last holder and notify itself.
    for (int i = 0; i < 10000 && m_pStore->LockClaims() < 2; ++i) Sleep(1);
    ASSERT_EQ(2, m_pStore->LockClaims());

    EXPECT_EQ(S_OK, m_pStore->UnlockStore());
    // B signals only once it owns the lock and then waits for go, so the zero count is read while
    // B still holds it.
    std::future<void> bHolds = acquired.get_future();
    RequireFinishes(bHolds, "B's LockStore");
    EXPECT_EQ(0, m_tally.calls);

    go.set_value();
    RequireFinishes(bDone, "B's UnlockStore");
    ASSERT_EQ(1, m_tally.calls);
    // The change was made here, yet the notification must have run on B's thread, which released
    // the last claim.
    EXPECT_NE(GetCurrentThreadId(), m_tally.threads[0]);
}

TEST(StoreIdentity, AnswersIUnknownAndIMFAttributesOnly)
{
    ComPtr<MyAttributes> pStore;
    ASSERT_HRESULT_SUCCEEDED(MyAttributes::CreateInstance(2, pStore.put()));
    IMFAttributes* pSelf = pStore.Get();

    for (REFIID riid : {IID_IUnknown, IID_IMFAttributes})
    {
        void* pv = nullptr;
        ASSERT_EQ(S_OK, pStore->QueryInterface(riid, &pv));
        // Both interfaces must give the same pointer, as COM identity requires for IUnknown.
        EXPECT_EQ(static_cast<void*>(pSelf), pv);
        EXPECT_EQ(1u, pStore->Release());  // the query's reference
    }
    // IMFMediaType derives from IMFAttributes, yet the store must not claim to be one.
    for (REFIID riid : {IID_IMFMediaType, IID_IMFMediaBuffer, IID_IDispatch, IID_IMarshal})
    {
        // Starts non-null, so the null checked afterwards must have been written by the failing
        // query.
        void* pv = pSelf;
        EXPECT_EQ(E_NOINTERFACE, pStore->QueryInterface(riid, &pv));
        EXPECT_EQ(nullptr, pv);
    }
    EXPECT_EQ(E_POINTER, pStore->QueryInterface(IID_IUnknown, nullptr));
}

TEST(StoreCreation, HandsOutOneReferenceOrTheInnerStoresFailure)
{
    EXPECT_EQ(E_POINTER, MyAttributes::CreateInstance(2, nullptr));

    MyAttributes* pStore = nullptr;
    ASSERT_EQ(S_OK, MyAttributes::CreateInstance(0, &pStore));
    ASSERT_NE(nullptr, pStore);
    ComPtr<MyAttributes> pHeld;
    // Attach takes over the creation's reference without adding one, which is why AddRef below
    // must return exactly 2.
    pHeld.Attach(pStore);
    EXPECT_EQ(2u, pStore->AddRef());
    EXPECT_EQ(1u, pStore->Release());

    // An inner store that cannot be made: the same failure, and no store.
    ComPtr<IMFAttributes> pPlain;
    // The platform is asked first, so the test expects whatever failure it reports instead of a
    // fixed code.
    HRESULT hrPlatform = MFCreateAttributes(pPlain.put(), 0xFFFFFFFF);
    ASSERT_HRESULT_FAILED(hrPlatform);
    // pStore still points at the earlier store, which pHeld keeps alive, so the null below proves
    // that the failed call cleared the output.
    EXPECT_EQ(hrPlatform, MyAttributes::CreateInstance(0xFFFFFFFF, &pStore));
    EXPECT_EQ(nullptr, pStore);
}

// A host may keep the store after the transform is gone.

TEST_F(StoreTest, SetAfterTheOwnerIsGoneReachesNoOwner)
{
    m_pStore->SetUINT32(KEY_A, 1);
    delete m_pOwner;
    // Keeps TearDown from deleting the recorder a second time.
    m_pOwner = nullptr;

    EXPECT_EQ(S_OK, m_pStore->SetUINT32(KEY_A, 2));
    EXPECT_EQ(1, m_tally.calls);
    EXPECT_EQ(2u, ValueOf(KEY_A));
}

TEST_F(StoreTest, OwnerMayCutTheLinkFromInsideItsNotification)
{
    // Runs on its own thread so that a cut which waits for its own notification is caught by the
    // time limit.
    std::future<void> done = std::async(std::launch::async, [&] {
        m_pOwner->RunOnce([&] {
            delete m_pOwner;
            m_pOwner = nullptr;
        });
        m_pStore->SetUINT32(KEY_A, 1);
    });
    RequireFinishes(done, "an owner destroyed inside its own notification");
    // Null shows that the action really ran; otherwise the unchanged count below would prove
    // nothing about the cut.
    ASSERT_EQ(nullptr, m_pOwner);

    EXPECT_EQ(S_OK, m_pStore->SetUINT32(KEY_A, 2));
    EXPECT_EQ(1, m_tally.calls);
}

TEST(StoreOwnerLink, CuttingTheLinkWaitsForANotificationOnAnotherThread)
{
    ComPtr<MyAttributes> pStore;
    ASSERT_HRESULT_SUCCEEDED(MyAttributes::CreateInstance(2, pStore.put()));
    NotificationGate gate;
    std::future<void> entered = gate.entered.get_future();
    GatedOwner* pOwner = new GatedOwner(pStore.Get(), gate);

    std::future<HRESULT> set = std::async(std::launch::async, [&] { return pStore->SetUINT32(KEY_A, 1); });
    // The destructor must start while the handler is inside the gate; if it ran first, it would
    // cut the link with nothing to wait for.
    RequireFinishes(entered, "the notification");

    std::future<void> destroyed = std::async(std::launch::async, [=] { delete pOwner; });
    // A timeout is the expected result: the gate is closed, so the destructor must still be
    // waiting. A slow machine cannot make this fail, only let a late finish go unseen.
    EXPECT_EQ(std::future_status::timeout, destroyed.wait_for(std::chrono::milliseconds(100)));

    // Lets the handler set bHandlerDone and return; only then may SetCallback(nullptr) return and
    // the destructor copy the flag that is checked below.
    gate.open.set_value();
    RequireFinishes(destroyed, "the owner's destructor");
    RequireFinishes(set, "the Set");
    EXPECT_TRUE(gate.bHandlerDoneAtCut);
    EXPECT_EQ(S_OK, set.get());
}
}
