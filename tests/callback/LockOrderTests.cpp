// The store's lock is public: a host may hold it (IMFAttributes::LockStore)
// on one thread while it calls the transform, and another thread's frame or
// binding must never wait for it under the transform's own locks.
#include "callback/CallbackFixture.h"
#include "support/OwnerThread.h"

#include <thread>

namespace
{
const DWORD kWaitMs = 10000;

// A binding on another thread reads the store before it takes the callback
// lock; the host takes the store lock right after that read, from inside a
// frame's callback, and then runs a frame while it holds it.
TEST_F(CallbackTest, HostHoldsTheStoreWhileAnotherThreadBinds)
{
    Negotiate();
    ComPtr<TestCallback> pFirst = TestCallback::Create();
    ComPtr<TestCallback> pSecond = TestCallback::Create();
    Bind(pFirst->Unknown());

    OwnerThread binder;
    bool bReadFirst = false;
    bool bStoreLocked = false;
    pFirst->SetHook([&](size_t index) {
        if (index != 0) return;
        // The callback lock is held here: the binding can go no further than
        // its read of the store.
        binder.Post([&] { m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pSecond->Unknown()); });
        bReadFirst = pSecond->WaitQueriedForUnknown(kWaitMs);
        // From inside a call-out the lock is refused while the binding still
        // holds it for its read, never waited for.
        for (DWORD dwTries = 0; bReadFirst && !bStoreLocked && dwTries < kWaitMs; ++dwTries)
        {
            bStoreLocked = m_pStore->LockStore() == S_OK;
            if (!bStoreLocked) Sleep(1);
        }
    });

    EXPECT_EQ(S_OK, RunFrame(1).hr);
    ASSERT_TRUE(bReadFirst) << "the binding did not read the store before the callback lock";
    ASSERT_TRUE(bStoreLocked);
    // The store lock held: frames still pass, and the binding completes.
    EXPECT_EQ(S_OK, RunFrame(2).hr);
    binder.Run([] {});
    EXPECT_EQ(S_OK, RunFrame(3).hr);
    EXPECT_EQ(S_OK, m_pStore->UnlockStore());
    // The second frame may have come before the binding took the callback lock.
    EXPECT_EQ(3u, pFirst->CallCount() + pSecond->CallCount());
    EXPECT_LE(1u, pSecond->CallCount());
}

// The host holds the store lock and waits for the transform; the frame in
// progress on another thread has a callback that writes a setting.
TEST_F(CallbackTest, HostHoldsTheStoreWhileACallbackWritesASetting)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    Bind(pCallback->Unknown());
    HRESULT hrLock = E_FAIL, hrWrite = E_FAIL;
    pCallback->SetHook([&](size_t index) {
        if (index != 0) return;
        // Held by the host: refused at once rather than waited for.
        hrLock = m_pStore->LockStore();
        hrWrite = m_pStore->SetUINT32(MF_MT_USER_DATA, 7);
    });

    ASSERT_EQ(S_OK, m_pStore->LockStore());
    HRESULT hrFrame = E_FAIL;
    std::thread streaming([&] { hrFrame = RunFrame(1).hr; });
    // No return before the join: the thread works on this test's locals.
    EXPECT_TRUE(pCallback->WaitStarted(kWaitMs));
    // Waits for the frame, which holds the transform lock.
    DWORD dwStatus = 0;
    EXPECT_EQ(S_OK, m_pTransform->GetOutputStatus(&dwStatus));
    streaming.join();
    EXPECT_EQ(S_OK, hrFrame);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_POSSIBLE_DEADLOCK), hrLock);
    EXPECT_EQ(S_OK, hrWrite);
    UINT32 value = 0;
    EXPECT_EQ(S_OK, m_pStore->GetUINT32(MF_MT_USER_DATA, &value));
    EXPECT_EQ(7u, value);
    EXPECT_EQ(S_OK, m_pStore->UnlockStore());
    EXPECT_EQ(S_OK, RunFrame(2).hr);
    EXPECT_EQ(2u, pCallback->CallCount());
}

// A reset from inside the callback while the host holds the store lock: the
// store refuses its lock there, so the two defaults go in one after the other
// without it, at once, and the handler that unbinds the callback runs when the
// host unlocks.
TEST_F(CallbackTest, ResetFromACallbackWhileTheHostHoldsTheStore)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    Bind(pCallback->Unknown());
    ComPtr<IQxFVCallback> pAutomation;
    ASSERT_EQ(S_OK, m_pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(pAutomation.put())));
    HRESULT hrReset = E_FAIL;
    pCallback->SetHook([&](size_t index) {
        if (index == 0) hrReset = pAutomation->ResetToDefaults();
    });

    ASSERT_EQ(S_OK, m_pStore->LockStore());
    HRESULT hrFrame = E_FAIL;
    std::thread streaming([&] { hrFrame = RunFrame(1).hr; });
    streaming.join();
    EXPECT_EQ(S_OK, hrFrame);
    EXPECT_EQ(S_OK, hrReset);
    UINT32 bObject = 7, bCallInSameThread = 7;
    EXPECT_EQ(S_OK, m_pStore->GetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, &bObject));
    EXPECT_EQ(S_OK, m_pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &bCallInSameThread));
    EXPECT_EQ(0u, bObject);
    EXPECT_EQ(1u, bCallInSameThread);
    // Not applied while the host holds the lock: the callback is still called.
    EXPECT_EQ(S_OK, RunFrame(2).hr);
    EXPECT_EQ(2u, pCallback->CallCount());

    EXPECT_EQ(S_OK, m_pStore->UnlockStore());
    EXPECT_EQ(S_OK, RunFrame(3).hr);
    EXPECT_EQ(2u, pCallback->CallCount()) << "still bound after the unlock";
}
}
