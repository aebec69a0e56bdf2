// The walk of a saved settings value: the layout it assumes is the one the
// platform's own MFGetAttributesAsBlob writes, and every damage to that
// layout that could send the platform's reader outside the value fails it.
#include "settings/SettingsBlob.h"
#include "support/ValueTypeKeys.h"
#include "util/ComPtr.h"

#include <gtest/gtest.h>
#include <mfapi.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
// Tests CheckSettingsBlob from two sides: blobs written by the platform must pass and load back,
// and blobs changed in one respect must give the result listed for that change. Both suites fill
// an attribute store and serialize it through PlatformBlob. Word, SetWord and ItemOf then read or
// patch 32-bit fields at byte offsets, so the tests share one picture of the layout: a header with
// tag and count, a table of fixed-size items, and the data they point to.
const BYTE kBytes[] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const HRESULT E_DAMAGED = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

using Bytes = std::vector<BYTE>;

// Copies the bytes because an offset need not be aligned for a UINT32. The caller must make sure
// that four bytes exist at the offset.
UINT32 Word(const Bytes& blob, size_t at)
{
    UINT32 value = 0;
    std::memcpy(&value, blob.data() + at, sizeof(value));
    return value;
}

// Overwrites four bytes in place and never grows the blob, so the offset must already lie inside
// it.
void SetWord(Bytes& blob, size_t at, UINT32 value)
{
    std::memcpy(blob.data() + at, &value, sizeof(value));
}

// Asks for the size first and allocates exactly that, so the end of the vector is the end of the
// platform's data.
Bytes PlatformBlob(IMFAttributes* pStore)
{
    UINT32 cb = 0;
    EXPECT_EQ(S_OK, MFGetAttributesAsBlobSize(pStore, &cb));
    Bytes blob(cb);
    EXPECT_EQ(S_OK, MFGetAttributesAsBlob(pStore, blob.data(), cb));
    return blob;
}

HRESULT Check(const Bytes& blob)
{
    // An empty vector may give a null pointer here; with size 0 the walk must report damage, not a
    // bad argument.
    return CheckSettingsBlob(blob.data(), static_cast<DWORD>(blob.size()));
}

// Where the item of key starts in the blob (the platform picks the order).
size_t ItemOf(const Bytes& blob, REFGUID key)
{
    // A blob too short for its header counts as having no items, so the count is never read past
    // the end. The loop also stops at the blob's end, whatever the count says.
    const size_t cItems = blob.size() >= SETTINGS_BLOB_HEADER_BYTES ? Word(blob, 4) : 0;
    for (size_t i = 0, at = SETTINGS_BLOB_HEADER_BYTES; i < cItems && at + SETTINGS_BLOB_ITEM_BYTES <= blob.size();
         ++i, at += SETTINGS_BLOB_ITEM_BYTES)
    {
        if (std::memcmp(blob.data() + at, &key, sizeof(GUID)) == 0) return at;
    }
    ADD_FAILURE() << "no item of that key";
    // The test has already failed; the first item's position merely gives the caller an offset to
    // go on with.
    return SETTINGS_BLOB_HEADER_BYTES;
}

// The bytes a GUID, string or byte array item points to, as the store holds them.
Bytes ExpectedData(IMFAttributes* pStore, REFGUID key, MF_ATTRIBUTE_TYPE type)
{
    Bytes data;
    if (type == MF_ATTRIBUTE_GUID)
    {
        GUID value = GUID_NULL;
        pStore->GetGUID(key, &value);
        // One past the value is the end of the range, giving all 16 bytes of the GUID.
        data.assign(reinterpret_cast<const BYTE*>(&value), reinterpret_cast<const BYTE*>(&value + 1));
    }
    if (type == MF_ATTRIBUTE_STRING)
    {
        WCHAR text[64] = {};
        UINT32 cch = 0;
        pStore->GetString(key, text, 64, &cch);
        // cch leaves out the terminator, but the blob stores it, hence the + 1: "odd" gives 4
        // characters, or 8 bytes, and an empty string gives 2 bytes.
        data.assign(reinterpret_cast<const BYTE*>(text), reinterpret_cast<const BYTE*>(text + cch + 1));
    }
    if (type == MF_ATTRIBUTE_BLOB)
    {
        BYTE bytes[64] = {};
        UINT32 cb = 0;
        pStore->GetBlob(key, bytes, sizeof(bytes), &cb);
        data.assign(bytes, bytes + cb);
    }
    return data;
}

struct StoreCase
{
    // Becomes part of the generated test name, so it must be unique in its table and hold only
    // letters, digits or underscores.
    const char* name;
    std::function<void(IMFAttributes*)> fill;
};

const StoreCase kStores[] = {
    {"Empty", [](IMFAttributes*) {}},
    {"UInt32", [](IMFAttributes* p) { p->SetUINT32(KEY_UINT32, 0xFEDCBA98u); }},
    {"UInt64", [](IMFAttributes* p) { p->SetUINT64(KEY_UINT64, 0x0123456789ABCDEFull); }},
    {"Double", [](IMFAttributes* p) { p->SetDouble(KEY_DOUBLE, -1.0 / 3.0); }},
    {"Guid", [](IMFAttributes* p) { p->SetGUID(KEY_GUID, KEY_OBJECT); }},
    {"String", [](IMFAttributes* p) { p->SetString(KEY_STRING, L"Morvane \x00e9t\x00e9"); }},
    {"EmptyString", [](IMFAttributes* p) { p->SetString(KEY_STRING, L""); }},
    {"Bytes", [](IMFAttributes* p) { p->SetBlob(KEY_BLOB, kBytes, sizeof(kBytes)); }},
    {"ObjectLeftOut", [](IMFAttributes* p) { p->SetUnknown(KEY_OBJECT, p); p->SetUINT32(KEY_UINT32, 7); }},
    {"EveryType",
     [](IMFAttributes* p) {
         p->SetUINT32(KEY_UINT32, 1);
         p->SetUINT64(KEY_UINT64, 2);
         p->SetDouble(KEY_DOUBLE, 3.5);
         p->SetGUID(KEY_GUID, KEY_BLOB);
         p->SetString(KEY_STRING, L"odd");  // 8 bytes before 5: the next item starts at an odd offset
         p->SetBlob(KEY_BLOB, kBytes, sizeof(kBytes));
         // The store now holds a reference to itself; the test's DeleteItem breaks that cycle as
         // well as removing the object.
         p->SetUnknown(KEY_OBJECT, p);
     }},
};

class PlatformBlobTest : public testing::TestWithParam<StoreCase> {};

// The layout is read off the platform's own blobs: what the walk relies on
// is where the platform puts it, and every such blob passes and loads.
TEST_P(PlatformBlobTest, HasTheWalkedLayoutPassesAndLoads)
{
    ComPtr<IMFAttributes> pStore;
    ASSERT_EQ(S_OK, MFCreateAttributes(pStore.put(), 8));
    GetParam().fill(pStore.Get());
    // Taken while any object is still in the store, so the count check below also shows that the
    // platform leaves objects out by itself.
    const Bytes blob = PlatformBlob(pStore.Get());
    // What a save writes: the store without its objects.
    pStore->DeleteItem(KEY_OBJECT);
    UINT32 cItems = 0;
    pStore->GetCount(&cItems);

    // Fatal, because the reads below rely on the header and the whole item table being there.
    ASSERT_GE(blob.size(), SETTINGS_BLOB_HEADER_BYTES + cItems * SETTINGS_BLOB_ITEM_BYTES);
    EXPECT_EQ(SETTINGS_BLOB_TAG, Word(blob, 0));
    EXPECT_EQ(cItems, Word(blob, 4));
    // For EveryType six items remain without the object, so the table ends at 8 + 6 * 32 = 200 and
    // no data may start before that.
    const size_t cbItemsEnd = SETTINGS_BLOB_HEADER_BYTES + cItems * SETTINGS_BLOB_ITEM_BYTES;
    for (UINT32 i = 0; i < cItems; ++i)
    {
        GUID key = GUID_NULL;
        ASSERT_EQ(S_OK, pStore->GetItemByIndex(i, &key, nullptr));
        MF_ATTRIBUTE_TYPE type = MF_ATTRIBUTE_UINT32;
        pStore->GetItemType(key, &type);
        const size_t at = ItemOf(blob, key);
        SCOPED_TRACE(testing::Message() << "item at " << at);
        // The type follows the 16 bytes of the key.
        EXPECT_EQ(static_cast<UINT32>(type), Word(blob, at + 16));
        // These values have no separate data, so the words at 24 and 28 are not a size and an
        // offset for them.
        if (type == MF_ATTRIBUTE_UINT32 || type == MF_ATTRIBUTE_UINT64 || type == MF_ATTRIBUTE_DOUBLE) continue;

        const UINT32 cbData = Word(blob, at + 24), offset = Word(blob, at + 28);
        EXPECT_GE(offset, cbItemsEnd);
        // Added in 64 bits so that the sum cannot wrap, and fatal because the range is then used
        // to build iterators.
        ASSERT_LE(static_cast<ULONGLONG>(offset) + cbData, blob.size());
        EXPECT_EQ(ExpectedData(pStore.Get(), key, type), Bytes(blob.begin() + offset, blob.begin() + offset + cbData));
    }

    EXPECT_EQ(S_OK, Check(blob));
    ComPtr<IMFAttributes> pLoaded;
    ASSERT_EQ(S_OK, MFCreateAttributes(pLoaded.put(), 8));
    ASSERT_EQ(S_OK, MFInitAttributesFromBlob(pLoaded.Get(), blob.data(), static_cast<UINT32>(blob.size())));
    BOOL bSame = FALSE;
    // Matching all items requires equal counts as well as equal values, so an item lost or added
    // in loading is caught.
    EXPECT_EQ(S_OK, pLoaded->Compare(pStore.Get(), MF_ATTRIBUTES_MATCH_ALL_ITEMS, &bSame));
    EXPECT_TRUE(bSame);
}

INSTANTIATE_TEST_SUITE_P(Stores, PlatformBlobTest, testing::ValuesIn(kStores),
                         [](const testing::TestParamInfo<StoreCase>& info) { return info.param.name; });

struct DamageCase
{
    const char* name;
    // Gets its own intact blob of four items to change in place, so the cases cannot affect each
    // other.
    std::function<void(Bytes&)> damage;
    HRESULT expected;
};

// The intact table ends at 8 + 4 * 32 = 136. Raising the count to 5 would put its end at 168,
// across bytes that are data, and ItemsCut leaves 135 bytes, one too few. Bytes that no item uses
// are accepted, which is why added zeros and a count of zero still pass. Cases that patch an item
// find it by key, as its place in the table is the platform's choice.
const DamageCase kDamages[] = {
    {"Undamaged", [](Bytes&) {}, S_OK},
    {"LongerThanItHolds", [](Bytes& b) { b.resize(b.size() + 16, 0); }, S_OK},
    {"NoItems", [](Bytes& b) { SetWord(b, 4, 0); }, S_OK},
    {"Empty", [](Bytes& b) { b.clear(); }, E_DAMAGED},
    {"HeaderCut", [](Bytes& b) { b.resize(SETTINGS_BLOB_HEADER_BYTES - 1); }, E_DAMAGED},
    {"OtherTag", [](Bytes& b) { b[0] ^= 1; }, E_DAMAGED},
    {"CountBeyondTheItems", [](Bytes& b) { SetWord(b, 4, Word(b, 4) + 1); }, E_DAMAGED},
    // 8 + count * 32 is 8 again in 32 bits.
    {"CountWrapsIn32Bits", [](Bytes& b) { SetWord(b, 4, 0x08000000u); }, E_DAMAGED},
    {"ItemsCut", [](Bytes& b) { b.resize(SETTINGS_BLOB_HEADER_BYTES + 4 * SETTINGS_BLOB_ITEM_BYTES - 1); }, E_DAMAGED},
    {"DataCut", [](Bytes& b) { b.pop_back(); }, E_DAMAGED},
    {"UnknownType", [](Bytes& b) { SetWord(b, ItemOf(b, KEY_UINT32) + 16, 0x77); }, E_DAMAGED},
    {"ObjectType", [](Bytes& b) { SetWord(b, ItemOf(b, KEY_UINT32) + 16, MF_ATTRIBUTE_IUNKNOWN); }, E_DAMAGED},
    {"StringOffsetAtTheEnd", [](Bytes& b) { SetWord(b, ItemOf(b, KEY_STRING) + 28, static_cast<UINT32>(b.size())); },
     E_DAMAGED},
    {"StringSizeBeyondTheEnd", [](Bytes& b) { SetWord(b, ItemOf(b, KEY_STRING) + 24, static_cast<UINT32>(b.size())); },
     E_DAMAGED},
    // Offset plus size is 1 in 32 bits.
    {"OffsetAndSizeWrap",
     [](Bytes& b) {
         // Size and offset are changed together, because only their sum wraps: checked in 32 bits
         // it would look like a position near the start of the blob.
         SetWord(b, ItemOf(b, KEY_STRING) + 24, 2);
         SetWord(b, ItemOf(b, KEY_STRING) + 28, 0xFFFFFFFFu);
     },
     E_DAMAGED},
    {"BytesInsideTheItems", [](Bytes& b) { SetWord(b, ItemOf(b, KEY_BLOB) + 28, SETTINGS_BLOB_HEADER_BYTES); },
     E_DAMAGED},
    {"GuidShort", [](Bytes& b) { SetWord(b, ItemOf(b, KEY_GUID) + 24, 4); }, E_DAMAGED},
};

class DamagedBlobTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedBlobTest, FailsTheWalk)
{
    ComPtr<IMFAttributes> pStore;
    ASSERT_EQ(S_OK, MFCreateAttributes(pStore.put(), 4));
    // One inline value and one each of the three types with separate data, so every item the
    // damage cases look for exists.
    pStore->SetUINT32(KEY_UINT32, 1);
    pStore->SetGUID(KEY_GUID, KEY_BLOB);
    pStore->SetString(KEY_STRING, L"text");
    pStore->SetBlob(KEY_BLOB, kBytes, sizeof(kBytes));
    Bytes blob = PlatformBlob(pStore.Get());
    GetParam().damage(blob);
    // The three S_OK rows keep the walk from passing this suite by refusing everything.
    EXPECT_EQ(GetParam().expected, Check(blob));
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedBlobTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(SettingsBlobArguments, NoBytes)
{
    // A null pointer with a size is a caller's mistake and has its own error; with size 0 there is
    // simply no header, which counts as damage.
    EXPECT_EQ(E_POINTER, CheckSettingsBlob(nullptr, 8));
    EXPECT_EQ(E_DAMAGED, CheckSettingsBlob(nullptr, 0));
}
}
