// Settings saved per user in the registry, and what a new transform makes of them.
#include "callback/CallbackFixture.h"
#include "support/OwnerThread.h"
#include "settings/SettingsRegistry.h"
#include "support/PrivateUserHive.h"
#include "support/FramePush.h"
#include "support/LinkedTransform.h"

namespace
{
class RegistryTest : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so nothing is written under
    // HKEY_CURRENT_USER unless the hive is active.
    void SetUp() override { ASSERT_TRUE(m_hive.IsActive()); }

    static ComPtr<IMFAttributes> StoreOf(IMFTransform* pTransform)
    {
        ComPtr<IMFAttributes> pStore;
        pTransform->GetAttributes(pStore.put());
        return pStore;
    }

    // Returns void because ASSERT_EQ needs that. A failed assertion leaves this helper only, and
    // the calling test goes on.
    static void WriteValue(DWORD dwType, const void* pData, DWORD cb)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, VDCALBK_SETTINGS_KEY, 0, nullptr, 0, KEY_WRITE,
                                                 nullptr, &hKey, nullptr));
        // Type and bytes go in exactly as given, which lets a test store a value that
        // SaveAttributes would not produce.
        RegSetValueExA(hKey, VDCALBK_SETTINGS_VALUE, 0, dwType, static_cast<const BYTE*>(pData), cb);
        RegCloseKey(hKey);
    }

    static bool IsBound(IMFAttributes* pStore)
    {
        ComPtr<IUnknown> pObject;
        // GetUnknown succeeds only for an item that holds an interface pointer, so a missing key
        // and the UINT32 default 0 both count as unbound.
        return SUCCEEDED(pStore->GetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, IID_IUnknown, reinterpret_cast<void**>(pObject.put())));
    }

    // As a fixture member it outlives the locals of the test body, so their transforms and stores
    // are released before the hive goes.
    PrivateUserHive m_hive;
};

TEST_F(RegistryTest, NothingSavedLeavesTheStoreAsItIs)
{
    CMFTCallback* pObject = nullptr;
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform(&pObject);
    ComPtr<IMFAttributes> pStore = StoreOf(pTransform.Get());
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    ASSERT_EQ(S_OK, pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown()));

    EXPECT_EQ(S_OK, pObject->LoadAttributes());
    EXPECT_TRUE(IsBound(pStore.Get()));
}

struct DamagedCase
{
    const char* name;
    // The registry type alone makes the first two rows of the table harmless: a value that is not
    // REG_BINARY is ignored.
    DWORD dwType;
    std::vector<BYTE> bytes;
    bool bFails;  // not a serialisation: the load fails and resets the store
};

class DamagedValueTest : public RegistryTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedValueTest, LoadIgnoresOrResets)
{
    const DamagedCase& c = GetParam();
    WriteValue(c.dwType, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));

    // Construction never fails on that account.
    ComPtr<IMFTransform> pNew;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pNew.put()));
    UINT32 value = 0;
    ASSERT_EQ(S_OK, StoreOf(pNew.Get())->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &value));
    EXPECT_EQ(1u, value);

    CMFTCallback* pObject = nullptr;
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform(&pObject);
    ComPtr<IMFAttributes> pStore = StoreOf(pTransform.Get());
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0);
    pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown());

    const HRESULT hr = pObject->LoadAttributes();
    if (!c.bFails)
    {
        EXPECT_EQ(S_OK, hr);
        EXPECT_TRUE(IsBound(pStore.Get()));
        return;
    }
    EXPECT_HRESULT_FAILED(hr);
    EXPECT_FALSE(IsBound(pStore.Get()));
    ASSERT_EQ(S_OK, pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &value));
    EXPECT_EQ(1u, value);

    // A save overwrites the damaged value.
    ASSERT_EQ(S_OK, pObject->SaveAttributes());
    EXPECT_EQ(S_OK, pObject->LoadAttributes());
}

const DamagedCase kDamaged[] = {
    { "String", REG_SZ, { 'a', 'b', 0 }, false },
    { "Dword", REG_DWORD, { 1, 0, 0, 0 }, false },
    { "RandomBytes", REG_BINARY, { 0x13, 0x37, 0xC0, 0xDE, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x02, 0x03 }, true },
};

// The name field becomes part of the test name, so it must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Values, DamagedValueTest, testing::ValuesIn(kDamaged),
                         [](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

TEST_F(RegistryTest, SavedThreadChoiceAppliesToANewTransformFromTheStart)
{
    {
        CMFTCallback* pObject = nullptr;
        ComPtr<IMFTransform> pTransform = CreateLinkedTransform(&pObject);
        ASSERT_EQ(S_OK, StoreOf(pTransform.Get())->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0));
        ASSERT_EQ(S_OK, pObject->SaveAttributes());
    }

    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
    ComPtr<IMFAttributes> pStore = StoreOf(pTransform.Get());
    EXPECT_FALSE(IsBound(pStore.Get()));
    ASSERT_EQ(S_OK, pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, 4, 4).Get(), 0));
    ASSERT_EQ(S_OK, pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, 4, 4).Get(), 0));

    // Bound on a thread that never pumps: only the streaming-thread choice lets frames through.
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    OwnerThread silentOwner;
    silentOwner.Run([&] { pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown()); });
    silentOwner.Block();
    EXPECT_EQ(S_OK, PushFrame(pTransform.Get(), MakeSample(PatternBytes(64, 1)).Get(), MakeEmptySample(64).Get()));
    ASSERT_EQ(1u, pCallback->CallCount());
    EXPECT_EQ(GetCurrentThreadId(), pCallback->Calls()[0].dwThreadId);
}

// The value as an earlier version saved it for a user: the calling-thread
// choice 0, no callback object, and a host's string "host".
const BYTE kSavedByAnEarlierVersion[] = {
    0x41, 0x46, 0x4d, 0x49, 0x03, 0x00, 0x00, 0x00, 0x01, 0x9e, 0x0c, 0x09, 0x14, 0x8b, 0xbf, 0x4f, 0xb5, 0x91, 0xea,
    0xba, 0xe7, 0x92, 0xd3, 0x5e, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8c, 0x85,
    0x14, 0x00, 0x23, 0xbc, 0xc2, 0x07, 0xc3, 0x27, 0x34, 0x44, 0xb5, 0xe4, 0xee, 0x93, 0x09, 0x54, 0x85, 0xce, 0x13,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8c, 0x85, 0x14, 0x00, 0x09, 0x0d, 0x2e, 0x6b,
    0x4a, 0x3c, 0x5e, 0x4f, 0x8d, 0x21, 0x4e, 0x50, 0x62, 0x7f, 0x81, 0x09, 0x1f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x0a, 0x00, 0x00, 0x00, 0x68, 0x00, 0x00, 0x00, 0x68, 0x00, 0x6f, 0x00, 0x73, 0x00, 0x74, 0x00, 0x00, 0x00,
};
const GUID KEY_HOST_TEXT = {0x6b2e0d09, 0x3c4a, 0x4f5e, {0x8d, 0x21, 0x4e, 0x50, 0x62, 0x7f, 0x81, 0x09}};

TEST_F(RegistryTest, ValueSavedByAnEarlierVersionLoads)
{
    WriteValue(REG_BINARY, kSavedByAnEarlierVersion, sizeof(kSavedByAnEarlierVersion));
    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
    ComPtr<IMFAttributes> pStore = StoreOf(pTransform.Get());
    // Starts at 1, the default, so the 0 expected below can only come from the loaded value.
    UINT32 value = 1;
    EXPECT_EQ(S_OK, pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &value));
    EXPECT_EQ(0u, value);
    WCHAR text[8] = {};
    EXPECT_EQ(S_OK, pStore->GetString(KEY_HOST_TEXT, text, 8, nullptr));
    EXPECT_STREQ(L"host", text);
    EXPECT_FALSE(IsBound(pStore.Get()));
}

TEST_F(RegistryTest, HostItemsSurviveASaveAndALoad)
{
    CMFTCallback* pObject = nullptr;
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform(&pObject);
    ComPtr<IMFAttributes> pStore = StoreOf(pTransform.Get());
    const BYTE blob[] = { 1, 2, 3, 4, 5 };
    pStore->SetUINT32(MF_MT_USER_DATA, 42);
    pStore->SetUINT64(MF_MT_FRAME_SIZE, 0x123456789ull);
    pStore->SetDouble(MF_MT_FRAME_RATE, 2.5);
    pStore->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB24);
    pStore->SetString(MF_MT_AM_FORMAT_TYPE, L"host text");
    pStore->SetBlob(MF_MT_PALETTE, blob, sizeof(blob));
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown());
    ASSERT_EQ(S_OK, pObject->SaveAttributes());

    // The same transform: loading disconnects the callback object.
    ASSERT_EQ(S_OK, pObject->LoadAttributes());
    EXPECT_FALSE(IsBound(pStore.Get()));

    ComPtr<IMFTransform> pNew;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pNew.put()));
    ComPtr<IMFAttributes> pLoaded = StoreOf(pNew.Get());
    UINT32 u32 = 0;
    UINT64 u64 = 0;
    double d = 0;
    GUID guid = GUID_NULL;
    WCHAR text[32] = {};
    BYTE bytes[8] = {};
    UINT32 cb = 0;
    EXPECT_EQ(S_OK, pLoaded->GetUINT32(MF_MT_USER_DATA, &u32));
    EXPECT_EQ(42u, u32);
    EXPECT_EQ(S_OK, pLoaded->GetUINT64(MF_MT_FRAME_SIZE, &u64));
    EXPECT_EQ(0x123456789ull, u64);
    EXPECT_EQ(S_OK, pLoaded->GetDouble(MF_MT_FRAME_RATE, &d));
    EXPECT_EQ(2.5, d);
    EXPECT_EQ(S_OK, pLoaded->GetGUID(MF_MT_SUBTYPE, &guid));
    EXPECT_EQ(MFVideoFormat_RGB24, guid);
    EXPECT_EQ(S_OK, pLoaded->GetString(MF_MT_AM_FORMAT_TYPE, text, 32, nullptr));
    EXPECT_STREQ(L"host text", text);
    EXPECT_EQ(S_OK, pLoaded->GetBlob(MF_MT_PALETTE, bytes, sizeof(bytes), &cb));
    EXPECT_EQ(std::vector<BYTE>(blob, blob + sizeof(blob)), std::vector<BYTE>(bytes, bytes + cb));
    EXPECT_EQ(S_OK, pLoaded->GetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, &u32));
    EXPECT_EQ(0u, u32);
}

TEST_F(RegistryTest, ResetToDefaultsKeepsTheHostsKeysAndUnbindsOnce)
{
    CMFTCallback* pObject = nullptr;
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform(&pObject);
    ComPtr<IMFAttributes> pStore = StoreOf(pTransform.Get());
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    pStore->SetUINT32(MF_MT_USER_DATA, 9);
    pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0);
    pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown());

    ASSERT_EQ(S_OK, pObject->ResetToDefaults());
    EXPECT_FALSE(IsBound(pStore.Get()));
    UINT32 value = 0;
    ASSERT_EQ(S_OK, pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &value));
    EXPECT_EQ(1u, value);
    ASSERT_EQ(S_OK, pStore->GetUINT32(MF_MT_USER_DATA, &value));
    EXPECT_EQ(9u, value);
}
}

// Whether the transform provides its samples is the host's choice for one
// pipeline: never saved, and a load leaves it as it is.
TEST_F(RegistryTest, ProvidingSamplesIsNeverSaved)
{
    CMFTCallback* pObject = nullptr;
    ComPtr<IMFTransform> pTransform = CreateLinkedTransform(&pObject);
    ComPtr<IMFAttributes> pStore = StoreOf(pTransform.Get());
    ASSERT_EQ(S_OK, pStore->SetUINT32(VDCALBK_ATTR_PROVIDESAMPLES, 1));
    ASSERT_EQ(S_OK, pStore->SetUINT32(MF_MT_USER_DATA, 7));
    ASSERT_EQ(S_OK, pObject->SaveAttributes());

    ComPtr<IMFAttributes> pSaved;
    ASSERT_EQ(S_OK, MFCreateAttributes(pSaved.put(), 4));
    bool bLoaded = false;
    ASSERT_EQ(S_OK, LoadSettingsFromRegistry(pSaved.Get(), &bLoaded));
    ASSERT_TRUE(bLoaded);
    UINT32 value = 0;
    EXPECT_EQ(S_OK, pSaved->GetUINT32(MF_MT_USER_DATA, &value));
    EXPECT_EQ(MF_E_ATTRIBUTENOTFOUND, pSaved->GetUINT32(VDCALBK_ATTR_PROVIDESAMPLES, &value));
    EXPECT_EQ(S_OK, pStore->GetUINT32(VDCALBK_ATTR_PROVIDESAMPLES, &value)) << "the save took the key from the store";

    // A load on either transform: each keeps its own choice.
    ComPtr<IMFTransform> pNew;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pNew.put()));
    ASSERT_EQ(S_OK, pObject->LoadAttributes());
    for (IMFTransform* pEach : { pTransform.Get(), pNew.Get() })
    {
        const bool bOn = pEach == pTransform.Get();
        SCOPED_TRACE(bOn ? "the saving transform" : "a new transform");
        MFT_OUTPUT_STREAM_INFO info = {};
        ASSERT_EQ(S_OK, pEach->GetOutputStreamInfo(0, &info));
        EXPECT_EQ(bOn, (info.dwFlags & MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES) != 0);
    }
}
