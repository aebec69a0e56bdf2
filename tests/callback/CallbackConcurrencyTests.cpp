// Settings changed on other threads while frames stream: no deadlock, and
// every frame either reaches the host or is accounted for as dropped.
#include "callback/CallbackFixture.h"

#include <atomic>
#include <thread>

namespace
{
// Empties the queue without waiting. PeekMessage sees only messages of the calling thread, so each
// thread that binds has to pump for itself.
void PumpThisThread()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST_F(CallbackTest, SettingsChangeWhileFramesStream)
{
    Negotiate();
    ComPtr<TestCallback> pKeep = TestCallback::Create();
    ComPtr<TestCallback> pAlternate = TestCallback::Create(TestCallback::Exposes::Callback2);
    pAlternate->SetAnswers({ VDCALBK_ERR_OK, VDCALBK_ERR_DROP, VDCALBK_ERR_DELIVERLASTFRAME, VDCALBK_ERR_OK });
    ComPtr<TestCallback> pNeither = TestCallback::Create(TestCallback::Exposes::Neither);

    const int kFrames = 400;
    std::atomic<bool> bStreaming{ true };
    auto changer = [&](int seed) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        for (int i = 0; bStreaming; ++i)
        {
            // The seeds put the threads three cases apart. Seed 0 reaches case 2 at i = 2, 8, 14
            // and writes 0; seed 3 reaches it at i = 5, 11, 17 and writes 1.
            switch ((i + seed) % 6)
            {
            case 0: m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pKeep->Unknown()); break;
            case 1: m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pAlternate->Unknown()); break;
            case 2: m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, i & 1); break;
            case 3: m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pNeither->Unknown()); break;
            case 4:
                // Under the store lock, no other thread can change one of the two settings between
                // these writes.
                m_pStore->LockStore();
                m_pStore->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0);
                m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 1);
                m_pStore->UnlockStore();
                break;
            default: m_pStore->SetUINT32(MF_MT_USER_DATA, static_cast<UINT32>(i)); break;
            }
            PumpThisThread();
            Sleep(0);
        }
        // Handles messages that came in after the loop's last pump, before the apartment is left.
        PumpThisThread();
        CoUninitialize();
    };
    std::thread first(changer, 0), second(changer, 3);

    int delivered = 0, dropped = 0, failed = 0;
    const DWORD dwStart = GetTickCount();
    // The time limit turns a crawl into a failure: stopping after 250 frames makes the total 250,
    // not 400. The unsigned subtraction stays right when the tick count wraps.
    for (int n = 0; n < kFrames && GetTickCount() - dwStart < 60000; ++n)
    {
        const HRESULT hr = RunFrame(static_cast<BYTE>(n)).hr;
        if (hr == S_OK) ++delivered;
        else if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) ++dropped;
        else ++failed;
    }
    // Must precede the joins, as the changers loop until they see it.
    bStreaming = false;
    first.join();
    second.join();

    EXPECT_EQ(kFrames, delivered + dropped + failed);
    EXPECT_EQ(0, failed);
    EXPECT_GT(delivered, 0);
    // A callback sees a frame at most once.
    const size_t calls = pKeep->CallCount() + pAlternate->CallCount();
    // At most, not exactly: frames may also run while no callable object is bound.
    EXPECT_LE(calls, static_cast<size_t>(kFrames));
    EXPECT_EQ(0u, pNeither->CallCount());
}
}
