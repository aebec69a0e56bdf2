// Damaged saved settings: a valid saved blob with bits flipped, words
// overwritten, cut short or grown, and blobs of random bytes. A transform made
// afterwards loads them at construction and must come up usable.
#include "fuzz/FuzzRun.h"
#include "settings/SettingsRegistry.h"
#include "support/ComponentDll.h"
#include "support/FramePush.h"
#include "support/MediaBuilders.h"
#include "support/PrivateUserHive.h"
#include "support/TestCallback.h"
#include "util/RegKey.h"

#include <gtest/gtest.h>
#include <mfapi.h>

#include <cstdio>
#include <vector>

namespace
{
// The three keys differ from one another, so no host item replaces another in the store.
const GUID KEY_TEXT = {0x7c3f1e01, 0x4d5b, 0x4a6f, {0x9e, 0x32, 0x5f, 0x61, 0x73, 0x80, 0x92, 0x01}};
const GUID KEY_BYTES = {0x7c3f1e02, 0x4d5b, 0x4a6f, {0x9e, 0x32, 0x5f, 0x61, 0x73, 0x80, 0x92, 0x02}};
const GUID KEY_LARGE = {0x7c3f1e03, 0x4d5b, 0x4a6f, {0x9e, 0x32, 0x5f, 0x61, 0x73, 0x80, 0x92, 0x03}};

// What a save of a store with the two settings and a few host items writes.
std::vector<BYTE> SavedBlob()
{
    ComPtr<IMFAttributes> pStore;
    // The 6 is the initial capacity and matches the six items set below.
    MFCreateAttributes(pStore.put(), 6);
    pStore->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0);
    // The test later looks for this 0 to tell whether a damaged blob still loaded.
    pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, 0);
    pStore->SetString(KEY_TEXT, L"saved by a host");
    const BYTE bytes[] = { 1, 2, 3, 4, 5, 6, 7 };
    pStore->SetBlob(KEY_BYTES, bytes, sizeof(bytes));
    pStore->SetUINT64(KEY_LARGE, 0x123456789ABCDEF0ull);
    pStore->SetDouble(MF_MT_FRAME_RATE, 29.97);
    UINT32 cb = 0;
    // The blob call needs a buffer of the full size, so the size is asked for first.
    MFGetAttributesAsBlobSize(pStore.Get(), &cb);
    std::vector<BYTE> blob(cb);
    MFGetAttributesAsBlob(pStore.Get(), blob.data(), cb);
    return blob;
}

// Takes the blob by value, so the caller's valid blob stays whole and damage never builds up from
// case to case. All choices come from the generator, so the same seed gives the same damage.
std::vector<BYTE> Damaged(std::mt19937& random, std::vector<BYTE> blob)
{
    // The values sit at the edges of signed and unsigned 32-bit ranges, plus the blob's own
    // length. The 0 to 2 added later steps past an edge: 0x7FFFFFFF + 1 is 0x80000000, and
    // 0xFFFFFFFF + 2 wraps to 1.
    const UINT32 kWords[] = { 0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, static_cast<UINT32>(blob.size()) };
    switch (FuzzRun::Between(random, 0, 4))
    {
    case 0:  // bits flipped
        for (UINT32 n = FuzzRun::Between(random, 1, 8); n > 0 && !blob.empty(); --n)
        {
            // The same bit can be drawn twice, which restores it, so a blob may come out
            // unchanged.
            const UINT32 at = FuzzRun::Between(random, 0, static_cast<UINT32>(blob.size() - 1));
            blob[at] ^= static_cast<BYTE>(1u << FuzzRun::Between(random, 0, 7));
        }
        break;
    case 1:  // a length or count overwritten
        if (blob.size() >= 4)
        {
            const UINT32 word = FuzzRun::OneOf(random, kWords) + FuzzRun::Between(random, 0, 2);
            // Any byte offset will do, aligned or not. The last start is size - 4, so the four
            // bytes written always fit.
            const size_t at = FuzzRun::Between(random, 0, static_cast<UINT32>(blob.size() - 4));
            for (int i = 0; i < 4; ++i) blob[at + i] = static_cast<BYTE>(word >> (8 * i));
        }
        break;
    case 2:  // cut short
        // The new length runs from 0 to the full size, so both an empty blob and an uncut one
        // occur.
        blob.resize(FuzzRun::Between(random, 0, static_cast<UINT32>(blob.size())));
        break;
    case 3:  // grown
        for (UINT32 n = FuzzRun::Between(random, 1, 64); n > 0; --n) blob.push_back(static_cast<BYTE>(random()));
        break;
    default:  // random bytes
        blob.resize(FuzzRun::Between(random, 0, 512));
        for (BYTE& b : blob) b = static_cast<BYTE>(random());
        break;
    }
    return blob;
}

// Returns void because the ASSERT macros return from the function that holds them.
void WriteSaved(const std::vector<BYTE>& blob)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, VDCALBK_SETTINGS_KEY, 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &hKey, nullptr));
    CRegKey key;
    key.Attach(hKey);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.Get(), VDCALBK_SETTINGS_VALUE, 0, REG_BINARY, blob.data(),
                                            static_cast<DWORD>(blob.size())));
}

TEST(SettingsBlobFuzz, DamagedSavedSettingsLeaveAUsableTransform)
{
    PrivateUserHive hive;
    // Must hold before the first case, because everything below writes and deletes under
    // HKEY_CURRENT_USER.
    ASSERT_TRUE(hive.IsActive());
    const std::vector<BYTE> saved = SavedBlob();
    ASSERT_FALSE(saved.empty());
    int cLoaded = 0;

    const int cCases = FuzzRun::Cases("SettingsBlobFuzz", 5000, 300, [&](std::mt19937& random, uint32_t seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        WriteSaved(Damaged(random, saved));

        ComPtr<IMFTransform> pTransform;
        ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
        ComPtr<IMFAttributes> pStore;
        ASSERT_EQ(S_OK, pTransform->GetAttributes(pStore.put()));
        // Starts at a value that is neither 0 nor 1, so an untouched variable cannot pass for the
        // saved 0.
        UINT32 bSameThread = 2;
        // Counted for the summary but not asserted: damage may destroy this item or miss it, and
        // both outcomes pass.
        if (SUCCEEDED(pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &bSameThread)) && bSameThread == 0) ++cLoaded;

        // Usable: a callback binds and sees a frame.
        ASSERT_EQ(S_OK, pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, 8, 4).Get(), 0));
        ASSERT_EQ(S_OK, pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, 8, 4).Get(), 0));
        ComPtr<TestCallback> pCallback = TestCallback::Create();
        // Replaces whatever the blob left under this key; the undamaged blob holds a number there.
        ASSERT_EQ(S_OK, pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback->Unknown()));
        // An 8x4 picture at 4 bytes a pixel takes 8 * 4 * 4 = 128 bytes, the size of both samples.
        EXPECT_EQ(S_OK,
                  PushFrame(pTransform.Get(), MakeSample(PatternBytes(128, 1)).Get(), MakeEmptySample(128).Get()));
        EXPECT_EQ(1u, pCallback->CallCount());
        // Takes the callback out of the store while pCallback still holds it; at the end of the
        // case pCallback goes before pStore and pTransform.
        pStore->DeleteItem(VDCALBK_ATTR_RECEIVEPROCOBJ);
    });
    RegDeleteTreeA(HKEY_CURRENT_USER, VDCALBK_SETTINGS_KEY);
    std::printf("saved settings: %d damaged blobs, %d still loaded the saved calling-thread choice\n", cCases, cLoaded);
}
}
