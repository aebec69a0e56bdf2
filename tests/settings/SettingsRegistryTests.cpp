// Saving the settings store to the current user's registry and loading it back.
#include "ChangeRecorder.h"
#include "settings/SettingsRegistry.h"
#include "support/PrivateUserHive.h"
#include "support/ValueTypeKeys.h"
#include "util/RegKey.h"

#include <gtest/gtest.h>
#include <mfapi.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
// The one item the store holds before a test; ExpectStoreUntouched looks for it with the value 42.
const GUID KEY_KEPT = {0x6b2e0d01, 0x3c4a, 0x4f5e, {0x8d, 0x21, 0x4e, 0x50, 0x62, 0x7f, 0x81, 0x01}};

// Each test gets a fresh store with one item, a recorder attached to it, and a private hive
// without the settings key. The tests fill the key through WriteValue or a save, then check both
// the result of the load and what became of the store.
class SettingsRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // This check comes before DeleteKey, so that a missing private hive ends the setup before
        // the deletion below runs.
        ASSERT_TRUE(m_hive.IsActive());
        DeleteKey();
        ASSERT_HRESULT_SUCCEEDED(MyAttributes::CreateInstance(2, m_pStore.put()));
        // Set before the recorder is attached, so this write is not in the tally, which has to
        // read 0 for an untouched store.
        ASSERT_HRESULT_SUCCEEDED(m_pStore->SetUINT32(KEY_KEPT, 42));
        m_pOwner = new ChangeRecorder(m_pStore.Get(), m_tally);
    }
    void TearDown() override
    {
        // The recorder was given both the store and the tally, so it goes before those members are
        // destroyed. The pointer is still null if SetUp stopped early, and deleting null does
        // nothing.
        delete m_pOwner;
        DeleteKey();
    }

    static void DeleteKey()
    {
        LONG lResult = RegDeleteTreeA(HKEY_CURRENT_USER, VDCALBK_SETTINGS_KEY);
        // An absent key is the usual state at the start of a test, so ERROR_FILE_NOT_FOUND counts
        // as deleted.
        ASSERT_TRUE(lResult == ERROR_SUCCESS || lResult == ERROR_FILE_NOT_FOUND) << lResult;
    }

    // The key comes back through a parameter because ASSERT macros compile only in functions that
    // return void. A key that already exists is simply opened.
    static void CreateKey(CRegKey& key)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, VDCALBK_SETTINGS_KEY, 0, nullptr,
                                                 REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &hKey, nullptr));
        key.Attach(hKey);
    }

    // Writes the value as a damaged or foreign save would leave it.
    static void WriteValue(DWORD dwType, const void* pData, DWORD cb)
    {
        CRegKey key;
        CreateKey(key);
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExA(key.Get(), VDCALBK_SETTINGS_VALUE, 0, dwType, static_cast<const BYTE*>(pData), cb));
    }

    static DWORD SavedType()
    {
        DWORD dwType = REG_NONE;
        // RRF_RT_ANY lets a value of the wrong type be reported instead of refused, and without a
        // data buffer only the type is read.
        RegGetValueA(HKEY_CURRENT_USER, VDCALBK_SETTINGS_KEY, VDCALBK_SETTINGS_VALUE, RRF_RT_ANY, &dwType, nullptr,
                     nullptr);
        return dwType;
    }

    // The count and the value show that the contents are the same; the tally also catches a load
    // that changed the store and then put it back.
    void ExpectStoreUntouched()
    {
        UINT32 cItems = 0;
        UINT32 value = 0;
        EXPECT_HRESULT_SUCCEEDED(m_pStore->GetCount(&cItems));
        EXPECT_EQ(1u, cItems);
        EXPECT_HRESULT_SUCCEEDED(m_pStore->GetUINT32(KEY_KEPT, &value));
        EXPECT_EQ(42u, value);
        EXPECT_EQ(0, m_tally.calls);
    }

    ComPtr<MyAttributes> m_pStore;
    ChangeTally m_tally;
    ChangeRecorder* m_pOwner = nullptr;
    // Never the real user's key: other test programs construct transforms meanwhile.
    PrivateUserHive m_hive;
};

// A value of another registry type counts as nothing saved, just like a missing key: the load
// succeeds, reports false and leaves the store alone.
TEST_F(SettingsRegistryTest, NothingSavedLoadsNothing)
{
    const DWORD dwNumber = 1;
    const char szText[] = "Attributes";
    struct Saved
    {
        const char* name;
        std::function<void()> write;
    } const cases[] = {
        {"no key", [] {}},
        {"key without the value", [] { CRegKey key; CreateKey(key); }},
        {"REG_SZ", [&] { WriteValue(REG_SZ, szText, sizeof(szText)); }},
        {"REG_DWORD", [&] { WriteValue(REG_DWORD, &dwNumber, sizeof(dwNumber)); }},
    };
    for (const Saved& saved : cases)
    {
        SCOPED_TRACE(saved.name);
        // The cases before this one may have left a key or a value, which would turn "no key" or
        // "key without the value" into a different case.
        DeleteKey();
        saved.write();
        // Starts as the opposite of the expected result, so a load that never writes the flag
        // fails the test.
        bool bLoaded = true;
        EXPECT_EQ(S_OK, LoadSettingsFromRegistry(m_pStore.Get(), &bLoaded));
        EXPECT_FALSE(bLoaded);
        ExpectStoreUntouched();
    }
}

// Bytes whose structure fails the walk never reach the platform; bytes that
// pass it and that the platform refuses give exactly what it says about them.
TEST_F(SettingsRegistryTest, DamagedValueFailsTheWalkOrGivesThePlatformsFailure)
{
    std::vector<BYTE> random(64);
    // A fixed sequence (11, 48, 85, ...), wrapping at 256, so a failure repeats with the same
    // bytes.
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<BYTE>(i * 37 + 11);
    // The tag, one string item of size 0 at offset 40, the value 40 bytes long.
    std::vector<BYTE> emptyString(40, 0);
    const BYTE header[] = {0x41, 0x46, 0x4d, 0x49, 1, 0, 0, 0};
    std::copy(header, header + sizeof(header), emptyString.begin());
    emptyString[24] = MF_ATTRIBUTE_STRING;
    // 40 is also the length of the whole value: the item's data starts right at the end and,
    // having size 0, does not run past it.
    emptyString[36] = 40;
    const HRESULT E_DAMAGED = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    struct Damaged
    {
        const char* name;
        std::vector<BYTE> bytes;
        // True expects ERROR_INVALID_DATA and an unchanged store; false takes the expected code
        // from the platform.
        bool bWalkFails;
    } const cases[] = {
        {"random bytes", random, true},
        {"no bytes", {}, true},
        {"a string of no bytes", emptyString, false},
    };

    for (const Damaged& damaged : cases)
    {
        SCOPED_TRACE(damaged.name);
        const std::vector<BYTE>& bytes = damaged.bytes;
        // Each case overwrites the value of the one before. A REG_BINARY value of zero length is a
        // damaged save, not an absent one, so it has to fail.
        WriteValue(REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        HRESULT hrExpected = E_DAMAGED;
        if (!damaged.bWalkFails)
        {
            ComPtr<IMFAttributes> pPlain;
            ASSERT_HRESULT_SUCCEEDED(MFCreateAttributes(pPlain.put(), 2));
            // The same bytes go into a separate plain store, which yields the platform's own code
            // without fixing it in the test or touching m_pStore. The assertion below makes sure
            // that the platform really refuses them.
            hrExpected = MFInitAttributesFromBlob(pPlain.Get(), bytes.data(), static_cast<UINT32>(bytes.size()));
            ASSERT_HRESULT_FAILED(hrExpected);
        }

        bool bLoaded = true;
        EXPECT_EQ(hrExpected, LoadSettingsFromRegistry(m_pStore.Get(), &bLoaded));
        EXPECT_FALSE(bLoaded);
        // The platform may have begun to change the store before it refused.
        if (damaged.bWalkFails) ExpectStoreUntouched();
    }
}

// The source holds one item of each type, with values that a careless conversion would spoil: a
// UINT32 with its top bit set, a fraction with no exact binary form, a non-ASCII string and a blob
// with a zero byte.
TEST_F(SettingsRegistryTest, SaveThenLoadRoundTripsEveryValueTypeButObjects)
{
    static const UINT8 kBlob[] = {0, 1, 2, 0xfe, 0xff};
    const GUID guidValue = KEY_KEPT;
    ComPtr<IMFAttributes> pSource;
    ASSERT_HRESULT_SUCCEEDED(MFCreateAttributes(pSource.put(), 8));
    pSource->SetUINT32(KEY_UINT32, 0xfedcba98u);
    pSource->SetUINT64(KEY_UINT64, 0x0123456789abcdefull);
    pSource->SetDouble(KEY_DOUBLE, -1.0 / 3.0);
    pSource->SetGUID(KEY_GUID, guidValue);
    pSource->SetString(KEY_STRING, L"Morvane \x00e9t\x00e9");
    pSource->SetBlob(KEY_BLOB, kBlob, sizeof(kBlob));
    pSource->SetUnknown(KEY_OBJECT, pSource.Get());

    // A damaged value is simply overwritten.
    WriteValue(REG_SZ, "x", 2);
    // Exactly S_OK: an object in the store is left out without making the save fail or return
    // another success code.
    ASSERT_EQ(S_OK, SaveSettingsToRegistry(pSource.Get()));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), SavedType());
    // Comes after the save, so that the save meets an object, and before Compare, which would
    // otherwise find an extra item. It also ends the reference that the source holds on itself.
    pSource->DeleteItem(KEY_OBJECT);  // objects are not saved

    bool bLoaded = false;
    ASSERT_EQ(S_OK, LoadSettingsFromRegistry(m_pStore.Get(), &bLoaded));
    EXPECT_TRUE(bLoaded);
    EXPECT_LE(1, m_tally.calls);  // a load changes the store through its own Set operations

    BOOL bSame = FALSE;
    // Matching all items needs the same set on both sides, so KEY_KEPT must be gone: a load
    // replaces the contents instead of merging into them.
    EXPECT_HRESULT_SUCCEEDED(m_pStore->Compare(pSource.Get(), MF_ATTRIBUTES_MATCH_ALL_ITEMS, &bSame));
    EXPECT_TRUE(bSame);
    MF_ATTRIBUTE_TYPE type;
    EXPECT_HRESULT_FAILED(m_pStore->GetItemType(KEY_OBJECT, &type));
}

// SetUp has deleted the key, so the save must create it. A saved store without items still counts
// as loaded, unlike a missing value.
TEST_F(SettingsRegistryTest, SaveCreatesTheKeyAndAnEmptyStoreLoadsBack)
{
    ComPtr<IMFAttributes> pEmpty;
    ASSERT_HRESULT_SUCCEEDED(MFCreateAttributes(pEmpty.put(), 0));
    ASSERT_EQ(S_OK, SaveSettingsToRegistry(pEmpty.Get()));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), SavedType());

    bool bLoaded = false;
    EXPECT_EQ(S_OK, LoadSettingsFromRegistry(m_pStore.Get(), &bLoaded));
    EXPECT_TRUE(bLoaded);
}

TEST(SettingsRegistryArguments, NullPointersAreRefused)
{
    ComPtr<IMFAttributes> pStore;
    ASSERT_HRESULT_SUCCEEDED(MFCreateAttributes(pStore.put(), 0));
    // Starts true to show that the flag is cleared even when the store pointer is refused.
    bool bLoaded = true;
    EXPECT_EQ(E_POINTER, LoadSettingsFromRegistry(nullptr, &bLoaded));
    EXPECT_FALSE(bLoaded);
    EXPECT_EQ(E_POINTER, LoadSettingsFromRegistry(pStore.Get(), nullptr));
    EXPECT_EQ(E_POINTER, SaveSettingsToRegistry(nullptr));
}
}
