// The transform's settings store as the host and the application reach it.
#include "callback/CallbackFixture.h"
#include "support/OwnerThread.h"

namespace
{
using SettingsTest = CallbackTest;

TEST_F(SettingsTest, NewTransformHoldsTheDefaults)
{
    UINT32 value = 7;
    ASSERT_EQ(S_OK, m_pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &value));
    EXPECT_EQ(1u, value);
    ASSERT_EQ(S_OK, m_pStore->GetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, &value));
    EXPECT_EQ(0u, value);
    IUnknown* pObject = nullptr;
    EXPECT_HRESULT_FAILED(m_pStore->GetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, IID_IUnknown, reinterpret_cast<void**>(&pObject)));

    // The same store every time, and only IMFAttributes on it.
    ComPtr<IMFAttributes> pAgain;
    ASSERT_EQ(S_OK, m_pTransform->GetAttributes(pAgain.put()));
    EXPECT_EQ(m_pStore.Get(), pAgain.Get());
    ComPtr<IUnknown> pTransformUnknown;
    EXPECT_EQ(E_NOINTERFACE, m_pStore->QueryInterface(IID_IMFTransform, reinterpret_cast<void**>(pTransformUnknown.put())));
}

TEST_F(SettingsTest, DeletingTheObjectKeyAloneKeepsTheBinding)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    Bind(pCallback->Unknown());
    ASSERT_EQ(S_OK, m_pStore->DeleteItem(VDCALBK_ATTR_RECEIVEPROCOBJ));
    ASSERT_EQ(S_OK, RunFrame(1).hr);
    EXPECT_EQ(1u, pCallback->CallCount());

    // The next Set on any key lets the transform see that the object is gone.
    ASSERT_EQ(S_OK, m_pStore->SetUINT32(MF_MT_USER_DATA, 5));
    ASSERT_EQ(S_OK, RunFrame(2).hr);
    EXPECT_EQ(1u, pCallback->CallCount());
}

TEST_F(SettingsTest, SettingTheSameObjectAgainKeepsItsDispatcherButAppliesTheThreadChoice)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    Bind(pCallback->Unknown(), false);
    ASSERT_EQ(S_OK, RunFrame(1).hr);

    // Locked batch: one notification sees both the same object and the new choice.
    ASSERT_EQ(S_OK, m_pStore->LockStore());
    ASSERT_EQ(S_OK, m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown()));
    ASSERT_EQ(S_OK, m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 7));
    ASSERT_EQ(S_OK, m_pStore->UnlockStore());

    // Non-zero means the binding thread; frames from this very thread are direct.
    ASSERT_EQ(S_OK, RunFrame(2).hr);
    EXPECT_EQ(2u, pCallback->CallCount());
    EXPECT_EQ(GetCurrentThreadId(), pCallback->Calls()[1].dwThreadId);
}

struct ThreadValueCase
{
    const char* name;
    int kind;  // 0: delete the key, 1: store as a string, 2: store 0
    bool bHandedOver;
};

class ThreadValueTest : public CallbackTest, public testing::WithParamInterface<ThreadValueCase> {};

// A missing value, or one of another type, counts as the binding thread.
TEST_P(ThreadValueTest, ChoiceReadFromTheStore)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    OwnerThread owner;
    owner.Run([&] { Bind(pCallback->Unknown(), false); });
    switch (GetParam().kind)
    {
    case 0: m_pStore->DeleteItem(VDCALBK_ATTR_CALLINSAMETHREAD); m_pStore->SetUINT32(MF_MT_USER_DATA, 1); break;
    case 1: m_pStore->SetString(VDCALBK_ATTR_CALLINSAMETHREAD, L"no"); break;
    default: m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0); break;
    }
    ASSERT_EQ(S_OK, RunFrame(1).hr);
    ASSERT_EQ(1u, pCallback->CallCount());
    EXPECT_EQ(GetParam().bHandedOver ? owner.ThreadId() : GetCurrentThreadId(), pCallback->Calls()[0].dwThreadId);
}

const ThreadValueCase kThreadValues[] = {
    { "Deleted", 0, true },
    { "String", 1, true },
    { "Zero", 2, false },
};

INSTANTIATE_TEST_SUITE_P(Values, ThreadValueTest, testing::ValuesIn(kThreadValues),
                         [](const testing::TestParamInfo<ThreadValueCase>& info) { return info.param.name; });

TEST_F(SettingsTest, RejectedSetStillRebinds)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    Bind(pCallback->Unknown());
    ASSERT_EQ(S_OK, m_pStore->DeleteItem(VDCALBK_ATTR_RECEIVEPROCOBJ));
    PROPVARIANT bad;
    PropVariantInit(&bad);
    bad.vt = VT_BOOL;  // not an attribute type
    EXPECT_HRESULT_FAILED(m_pStore->SetItem(MF_MT_USER_DATA, bad));
    ASSERT_EQ(S_OK, RunFrame(1).hr);
    EXPECT_EQ(0u, pCallback->CallCount());
}

// A host may keep the store after the transform is gone.
TEST_F(SettingsTest, StoreOutlivesTheTransform)
{
    Negotiate();
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    Bind(pCallback->Unknown());
    m_pTransform.Reset();
    EXPECT_EQ(S_OK, m_pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown()));
    EXPECT_EQ(S_OK, m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0));
    UINT32 value = 1;
    EXPECT_EQ(S_OK, m_pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &value));
    EXPECT_EQ(0u, value);
    m_pStore.Reset();
    PumpMessages();
    EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow());
}

// The application's object may hold the last reference to the transform; the
// rebinding that lets the object go then ends the transform too.
TEST_F(SettingsTest, UnbindingAnObjectThatHoldsTheLastTransformReference)
{
    Negotiate();
    {
        ComPtr<TestCallback> pCallback = TestCallback::Create();
        pCallback->Hold(m_pTransform.Get());
        Bind(pCallback->Unknown());
    }
    m_pTransform.Reset();
    EXPECT_EQ(S_FALSE, ComponentDll::Instance().CanUnloadNow());

    EXPECT_EQ(S_OK, m_pStore->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0));
    EXPECT_EQ(S_OK, m_pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 1));
    m_pStore.Reset();
    EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow());
}
}
