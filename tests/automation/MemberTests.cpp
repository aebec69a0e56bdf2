// The members of the automation interface called through its vtable, as a
// compiled application calls them.
#include "automation/AutomationFixture.h"
#include "support/TestCallback.h"

namespace
{
using AutomationMembers = AutomationTest;

// A direct vtable call has no dispatch layer to check its arguments, so the members themselves
// must turn down a null pointer.
TEST_F(AutomationMembers, NullOutPointers)
{
    EXPECT_EQ(E_POINTER, m_pAutomation->get_CurrentPosition(nullptr));
    EXPECT_EQ(E_POINTER, m_pAutomation->get_CurrentFramePosition(nullptr));
    EXPECT_EQ(E_POINTER, m_pAutomation->get_CallInSameThread(nullptr));
}

// put is what the caller passes and stored is what must arrive in the attribute store.
struct ThreadSettingCase
{
    const char* name;
    VARIANT_BOOL put;
    UINT32 stored;
};

// VARIANT_TRUE is -1, and callers in C often pass 1 instead. Any non-zero value is stored as 1 and
// reads back as VARIANT_TRUE, so 0x1234 comes back as -1 and not as itself.
TEST_F(AutomationMembers, CallInSameThreadStoresZeroOrOne)
{
    const ThreadSettingCase cases[] = {
        { "VARIANT_TRUE", VARIANT_TRUE, 1 },
        { "one", 1, 1 },
        { "any other non-zero", 0x1234, 1 },
        { "VARIANT_FALSE", VARIANT_FALSE, 0 },
    };
    for (const ThreadSettingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, m_pAutomation->put_CallInSameThread(c.put));
        UINT32 stored = 99;
        EXPECT_EQ(S_OK, m_pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &stored));
        EXPECT_EQ(c.stored, stored);
        // Neither VARIANT_TRUE nor VARIANT_FALSE, so a getter that writes nothing is caught.
        VARIANT_BOOL read = 7;
        EXPECT_EQ(S_OK, m_pAutomation->get_CallInSameThread(&read));
        EXPECT_EQ(c.stored ? VARIANT_TRUE : VARIANT_FALSE, read);
    }
}

// The put of FALSE makes the case meaningful: once the item is deleted straight from the store,
// TRUE can only be the default for a missing setting, not a remembered value.
TEST_F(AutomationMembers, CallInSameThreadReadsTrueWhenTheHostRemovedTheSetting)
{
    ASSERT_EQ(S_OK, m_pAutomation->put_CallInSameThread(VARIANT_FALSE));
    ASSERT_EQ(S_OK, m_pStore->DeleteItem(VDCALBK_ATTR_CALLINSAMETHREAD));
    VARIANT_BOOL read = VARIANT_FALSE;
    EXPECT_EQ(S_OK, m_pAutomation->get_CallInSameThread(&read));
    EXPECT_EQ(VARIANT_TRUE, read);
}

TEST_F(AutomationMembers, PositionFollowsTheLastFrameOut)
{
    // Starting at -1 shows that the zeros expected below are written by the getters.
    double seconds = -1;
    LONG frames = -1;
    EXPECT_EQ(S_OK, m_pAutomation->get_CurrentPosition(&seconds));
    EXPECT_EQ(S_OK, m_pAutomation->get_CurrentFramePosition(&frames));
    EXPECT_EQ(0.0, seconds);
    EXPECT_EQ(0, frames);

    // An 8 by 4 picture at 4 bytes per pixel takes 128 bytes, the size of both the input sample
    // and the output buffer.
    Negotiate(MFVideoFormat_RGB32, 8, 4);
    ComPtr<IMFSample> pIn = MakeSample(PatternBytes(128, 1));
    // Sample times count units of 100 ns, so 25,000,000 / 10,000,000 = 2.5 s.
    ASSERT_EQ(S_OK, pIn->SetSampleTime(25000000));  // 2.5 s
    ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, pIn.Get(), 0));
    DWORD status = 0;
    ASSERT_EQ(S_OK, ProcessOutput(128, &status));

    EXPECT_EQ(S_OK, m_pAutomation->get_CurrentPosition(&seconds));
    EXPECT_EQ(S_OK, m_pAutomation->get_CurrentFramePosition(&frames));
    EXPECT_DOUBLE_EQ(2.5, seconds);
    // Only one frame was processed, so this number follows from the time and not from a count of
    // frames: 75 frames in 2.5 s are 30 per second.
    EXPECT_EQ(75, frames);
}

// callsPerFrame is how often the object must have been called after a single frame; 0 means it was
// accepted but has no interface to call.
struct BindCase
{
    const char* name;
    TestCallback::Exposes exposes;
    size_t callsPerFrame;
};

TEST_F(AutomationMembers, ReceiveProcObjBindsWhatImplementsACallback)
{
    const BindCase cases[] = {
        { "callback", TestCallback::Exposes::Callback, 1 },
        { "callback2", TestCallback::Exposes::Callback2, 1 },
        { "neither", TestCallback::Exposes::Neither, 0 },
    };
    for (const BindCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Run again by hand so each case gets a new transform, without the media types and
        // settings of the one before. The first round merely repeats what the fixture already did.
        SetUp();
        Negotiate(MFVideoFormat_RGB32, 8, 4);
        ComPtr<TestCallback> pCallback = TestCallback::Create(c.exposes);
        // Even with calls in the same thread switched off, the call count is read right after
        // ProcessOutput, so the callback must have run by the time that returns.
        ASSERT_EQ(S_OK, m_pAutomation->put_CallInSameThread(VARIANT_FALSE));
        EXPECT_EQ(S_OK, m_pAutomation->put_ReceiveProcObj(pCallback->Unknown()));

        ASSERT_EQ(S_OK, m_pTransform->ProcessInput(0, MakeSample(PatternBytes(128, 1)).Get(), 0));
        ComPtr<IMFSample> pOut;
        DWORD status = 0;
        // std::addressof yields the address of the ComPtr object itself, which is what the
        // parameter takes, even if the class gives & another meaning.
        EXPECT_EQ(S_OK, ProcessOutput(128, &status, std::addressof(pOut)));
        EXPECT_EQ(c.callsPerFrame, pCallback->CallCount());
        // The picture must come out unchanged in all three cases, whether or not a callback saw
        // it.
        EXPECT_EQ(PatternBytes(128, 1), SampleBytes(pOut.Get()));

        // Back to the defaults: the object is let go.
        EXPECT_EQ(S_OK, m_pAutomation->ResetToDefaults());
        ComPtr<IUnknown> pBound;
        EXPECT_TRUE(FAILED(m_pStore->GetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, IID_IUnknown,
                                                reinterpret_cast<void**>(pBound.put()))));
        // Starts as the opposite of the default, so TRUE has to come from the getter.
        VARIANT_BOOL bSameThread = VARIANT_FALSE;
        EXPECT_EQ(S_OK, m_pAutomation->get_CallInSameThread(&bSameThread));
        EXPECT_EQ(VARIANT_TRUE, bSameThread);
    }
}

// The setting is changed to TRUE between the save and the load, so reading FALSE afterwards proves
// the saved value was restored. The object is still bound when LoadAttributes runs, so its absence
// afterwards shows that loading drops the binding.
TEST_F(AutomationMembers, SavedSettingsComeBackWithoutTheCallbackObject)
{
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    ASSERT_EQ(S_OK, m_pAutomation->put_ReceiveProcObj(pCallback->Unknown()));
    ASSERT_EQ(S_OK, m_pAutomation->put_CallInSameThread(VARIANT_FALSE));
    ASSERT_EQ(S_OK, m_pAutomation->SaveAttributes());
    ASSERT_EQ(S_OK, m_pAutomation->put_CallInSameThread(VARIANT_TRUE));

    ASSERT_EQ(S_OK, m_pAutomation->LoadAttributes());
    VARIANT_BOOL bSameThread = VARIANT_TRUE;
    EXPECT_EQ(S_OK, m_pAutomation->get_CallInSameThread(&bSameThread));
    EXPECT_EQ(VARIANT_FALSE, bSameThread);
    ComPtr<IUnknown> pBound;
    EXPECT_TRUE(FAILED(m_pStore->GetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, IID_IUnknown,
                                            reinterpret_cast<void**>(pBound.put()))));
}

TEST_F(AutomationMembers, PagesNameTheAboutPage)
{
    ComPtr<ISpecifyPropertyPages> pPages;
    ASSERT_EQ(S_OK, m_pTransform->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(pPages.put())));
    // A count of 99 that GetPages must overwrite; the assertions on count and pointer guard the
    // read of the first element.
    CAUUID pages = { 99, nullptr };
    ASSERT_EQ(S_OK, pPages->GetPages(&pages));
    ASSERT_EQ(1u, pages.cElems);
    ASSERT_NE(nullptr, pages.pElems);
    EXPECT_EQ(CLSID_QxFVCallbackAbout, pages.pElems[0]);
    // GetPages allocates the array with the COM task allocator and hands it over, so the caller
    // frees it.
    CoTaskMemFree(pages.pElems);
    EXPECT_EQ(E_POINTER, pPages->GetPages(nullptr));
}
}
