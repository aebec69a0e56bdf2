// DllRegisterServer and DllUnregisterServer of the shipped DLL, each test in a
// registry of its own.
#include "QxFVCallback.h"
#include "ServerRegistration.h"
#include "com/Registry.h"
#include "registration/RegistryReader.h"
#include "registration/TransformEnumeration.h"
#include "settings/SettingsRegistry.h"
#include "support/ComponentDll.h"
#include "support/MessageBoxCatcher.h"
#include "support/PrivateClassesRoot.h"
#include "support/PrivateUserHive.h"

#include <gtest/gtest.h>
#include <oleauto.h>

namespace
{
const ComponentDll& Dll() { return ComponentDll::Instance(); }

const MFT_REGISTER_TYPE_INFO kRgb32 = { MFMediaType_Video, MFVideoFormat_RGB32 };
const MFT_REGISTER_TYPE_INFO kRgb24 = { MFMediaType_Video, MFVideoFormat_RGB24 };
const MFT_REGISTER_TYPE_INFO kRgb8 = { MFMediaType_Video, MFVideoFormat_RGB8 };
const MFT_REGISTER_TYPE_INFO kRgb555 = { MFMediaType_Video, MFVideoFormat_RGB555 };
// Not among the registered types; used to show that the type filter of the enumeration really
// excludes something.
const MFT_REGISTER_TYPE_INFO kNv12 = { MFMediaType_Video, MFVideoFormat_NV12 };

// LoadRegTypeLib looks up the registration and then loads the library it names, so true means more
// than that a key exists. The loaded library is released at once, as only the answer matters.
bool IsTypeLibRegistered()
{
    ITypeLib* pTypeLib = nullptr;
    if (FAILED(LoadRegTypeLib(LIBID_QxFVCallbackLib, 1, 0, 0, &pTypeLib))) return false;
    pTypeLib->Release();
    return true;
}

class RegistrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so nothing is registered unless the
        // redirection of the classes root is in effect.
        ASSERT_TRUE(m_classes.IsActive());
        ASSERT_TRUE(m_catcher.IsActive());
    }

    // The message after << is evaluated only when the check fails, that is when there is at least
    // one box, so front() is not reached on an empty list.
    void TearDown() override
    {
        // Nothing registered here may show a box.
        EXPECT_TRUE(m_catcher.Boxes().empty()) << m_catcher.Boxes().front().text;
    }

    PrivateClassesRoot m_classes;
    MessageBoxCatcher m_catcher;
};

// A null valueName stands for the default value of the key.
struct StringRow
{
    const char* name;
    std::string key;
    const char* valueName;
    std::string expected;
};

// The complete list of strings that registration has to write. It is built from constants and the
// DLL's path and not read from the registry, so the unregister test can use the same rows to check
// that their keys are gone.
std::vector<StringRow> RegisteredStrings()
{
    const std::string transform = ClassKeyName(CLSID_QxFVCallback);
    const std::string about = ClassKeyName(CLSID_QxFVCallbackAbout);
    const std::string clsid = GuidText(CLSID_QxFVCallback);
    return {
        { "transform name", transform, nullptr, "Morvane MF Video Callback Transform" },
        { "transform server", transform + "\\InprocServer32", nullptr, Dll().Path() },
        { "transform threading", transform + "\\InprocServer32", "ThreadingModel", "Both" },
        { "about name", about, nullptr, "Morvane MF Video Callback Transform About" },
        { "about server", about + "\\InprocServer32", nullptr, Dll().Path() },
        { "about threading", about + "\\InprocServer32", "ThreadingModel", "Both" },
        { "class ProgID", transform + "\\ProgID", nullptr, kQxFVCallbackProgId },
        { "class independent ProgID", transform + "\\VersionIndependentProgID", nullptr,
          kQxFVCallbackIndependentProgId },
        { "ProgID name", kQxFVCallbackProgId, nullptr, "Morvane MF Video Callback Transform" },
        { "ProgID class", std::string(kQxFVCallbackProgId) + "\\CLSID", nullptr, clsid },
        { "independent ProgID class", std::string(kQxFVCallbackIndependentProgId) + "\\CLSID", nullptr, clsid },
        { "independent ProgID version", std::string(kQxFVCallbackIndependentProgId) + "\\CurVer", nullptr,
          kQxFVCallbackProgId },
    };
}

void ExpectRegisteredStrings()
{
    for (const StringRow& row : RegisteredStrings())
    {
        SCOPED_TRACE(row.name);
        const RegistryString read = ReadClassesString(row.key, row.valueName);
        // A fatal failure returns from this helper only. The remaining rows are skipped, but the
        // calling test goes on with its next checks.
        ASSERT_EQ(ERROR_SUCCESS, read.result) << row.key;
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), read.dwType);
        EXPECT_EQ(row.expected, read.value);
        EXPECT_EQ(row.expected.size() + 1, read.cbData);  // the terminator is stored
    }
}

void ExpectEnumeratedOnce(REFGUID category)
{
    EXPECT_EQ(1u, CountEnumerated(category, CLSID_QxFVCallback));
    // Each type is tried as input filter, as output filter and as both, so a type registered on
    // one side only is noticed. A count of 1 also rules out a duplicate entry.
    for (const MFT_REGISTER_TYPE_INFO* pType : { &kRgb32, &kRgb24, &kRgb8, &kRgb555 })
    {
        EXPECT_EQ(1u, CountEnumerated(category, CLSID_QxFVCallback, pType, nullptr));
        EXPECT_EQ(1u, CountEnumerated(category, CLSID_QxFVCallback, nullptr, pType));
        EXPECT_EQ(1u, CountEnumerated(category, CLSID_QxFVCallback, pType, pType));
    }
    EXPECT_EQ(0u, CountEnumerated(category, CLSID_QxFVCallback, &kNv12, nullptr));
}

TEST_F(RegistrationTest, RegisterWritesClassesTransformAndTypeLibrary)
{
    ASSERT_EQ(S_OK, Dll().RegisterServer());

    ExpectRegisteredStrings();
    // The About class gets InprocServer32 and no other subkey; unlike the transform it has no
    // ProgID.
    EXPECT_EQ(1u, ClassesSubkeyCount(ClassKeyName(CLSID_QxFVCallbackAbout)));
    ExpectEnumeratedOnce(MFT_CATEGORY_QX_PRIVATE);
    ExpectEnumeratedOnce(MFT_CATEGORY_VIDEO_EFFECT);
    EXPECT_TRUE(IsTypeLibRegistered());
    // Checks the version key as well, since it is this key that UnregisterServer must later remove
    // together with its parent.
    EXPECT_TRUE(ClassesKeyExists("TypeLib\\" + GuidText(LIBID_QxFVCallbackLib) + "\\1.0"));
}

TEST_F(RegistrationTest, TransformInfoNamesTheTransformAndItsTypes)
{
    ASSERT_EQ(S_OK, Dll().RegisterServer());

    LPWSTR pszName = nullptr;
    MFT_REGISTER_TYPE_INFO* pInputs = nullptr;
    MFT_REGISTER_TYPE_INFO* pOutputs = nullptr;
    UINT32 cInputs = 0, cOutputs = 0;
    IMFAttributes* pAttributes = nullptr;
    ASSERT_EQ(S_OK, MFTGetInfo(CLSID_QxFVCallback, &pszName, &pInputs, &cInputs, &pOutputs, &cOutputs, &pAttributes));
    EXPECT_STREQ(L"Morvane MF Video Callback Transform", pszName);
    // The order matters: the loop below compares the registered types with this list index by
    // index, for inputs and outputs alike.
    const GUID* const subtypes[] = { &MFVideoFormat_RGB32, &MFVideoFormat_RGB24, &MFVideoFormat_RGB8,
                                     &MFVideoFormat_RGB555 };
    // Both counts are asserted before the loop, which reads four elements of each array.
    ASSERT_EQ(4u, cInputs);
    ASSERT_EQ(4u, cOutputs);
    for (UINT32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(MFMediaType_Video, pInputs[i].guidMajorType);
        EXPECT_EQ(*subtypes[i], pInputs[i].guidSubtype);
        EXPECT_EQ(MFMediaType_Video, pOutputs[i].guidMajorType);
        EXPECT_EQ(*subtypes[i], pOutputs[i].guidSubtype);
    }
    // The name and both arrays were allocated for the caller. The attributes are optional, so
    // their pointer may still be null.
    CoTaskMemFree(pszName);
    CoTaskMemFree(pInputs);
    CoTaskMemFree(pOutputs);
    if (pAttributes) pAttributes->Release();
}

TEST_F(RegistrationTest, RegisteringTwiceLeavesOneSetOfKeys)
{
    ASSERT_EQ(S_OK, Dll().RegisterServer());
    // The second run meets all the keys of the first and must still return S_OK, overwriting the
    // values instead of failing or adding entries.
    ASSERT_EQ(S_OK, Dll().RegisterServer());

    ExpectRegisteredStrings();
    // InprocServer32, ProgID and VersionIndependentProgID.
    EXPECT_EQ(3u, ClassesSubkeyCount(ClassKeyName(CLSID_QxFVCallback)));
    ExpectEnumeratedOnce(MFT_CATEGORY_QX_PRIVATE);
    ExpectEnumeratedOnce(MFT_CATEGORY_VIDEO_EFFECT);
}

TEST_F(RegistrationTest, UnregisterRemovesEverything)
{
    ASSERT_EQ(S_OK, Dll().RegisterServer());
    ASSERT_EQ(S_OK, Dll().UnregisterServer());

    // Looks for the keys and not the values, so an empty key left behind fails the test too.
    for (const StringRow& row : RegisteredStrings()) EXPECT_FALSE(ClassesKeyExists(row.key)) << row.name;
    EXPECT_EQ(0u, CountEnumerated(MFT_CATEGORY_QX_PRIVATE, CLSID_QxFVCallback));
    EXPECT_EQ(0u, CountEnumerated(MFT_CATEGORY_VIDEO_EFFECT, CLSID_QxFVCallback));
    // The private category's key goes with its last transform; the shared one stays.
    const std::string guid = GuidText(MFT_CATEGORY_QX_PRIVATE);
    // Checks both spellings of the category's key, since either could have been left. GuidText
    // gives 38 characters with braces, and substr(1, 36) drops the first and the last, which
    // leaves the bare GUID.
    EXPECT_FALSE(ClassesKeyExists("MediaFoundation\\Transforms\\Categories\\" + guid));
    EXPECT_FALSE(ClassesKeyExists("MediaFoundation\\Transforms\\Categories\\" + guid.substr(1, 36)));
    EXPECT_TRUE(ClassesKeyExists("MediaFoundation\\Transforms\\Categories"));
    EXPECT_FALSE(IsTypeLibRegistered());
    EXPECT_FALSE(ClassesKeyExists("TypeLib\\" + GuidText(LIBID_QxFVCallbackLib)));
}

TEST_F(RegistrationTest, UnregisterWithNothingRegisteredSucceeds)
{
    EXPECT_EQ(S_OK, Dll().UnregisterServer());
    // The second call shows that the state left by the first is no error either.
    EXPECT_EQ(S_OK, Dll().UnregisterServer());
}

TEST_F(RegistrationTest, UnregisterKeepsTheUsersSettings)
{
    // Redirects the user's hive as well, because SaveAttributes writes there and the fixture
    // covers only the classes root. It must exist before the transform is created.
    PrivateUserHive hive;
    ASSERT_TRUE(hive.IsActive());
    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, Dll().CreateTransform(pTransform.put()));
    ComPtr<IQxFVCallback> pAutomation;
    ASSERT_EQ(S_OK, pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(pAutomation.put())));
    // Writes the settings before the DLL is registered, so they are in place throughout the
    // register and unregister pair whose effect is tested.
    ASSERT_EQ(S_OK, pAutomation->SaveAttributes());

    ASSERT_EQ(S_OK, Dll().RegisterServer());
    ASSERT_EQ(S_OK, Dll().UnregisterServer());

    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, VDCALBK_SETTINGS_KEY, 0, KEY_READ, &hKey));
    DWORD cbData = 0;
    // With no data buffer the call only reports the size of the value, which is enough to show
    // that it exists and is not empty.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(hKey, VDCALBK_SETTINGS_VALUE, nullptr, nullptr, nullptr, &cbData));
    EXPECT_GT(cbData, 0u);
    RegCloseKey(hKey);
}

// A user who may not write the classes: the first key's error comes back,
// nothing else is registered, and the type library is still tried and its
// failure shown.
TEST(ReadOnlyClassesTest, RegisterReturnsTheAccessErrorAndStillTriesTheTypeLibrary)
{
    // Does without the RegistrationTest fixture, whose TearDown fails on any message box, while
    // this test expects exactly one.
    PrivateClassesRoot classes;
    ASSERT_TRUE(classes.IsActive());
    const std::string typeLibKey = "TypeLib\\" + GuidText(LIBID_QxFVCallbackLib) + "\\1.0";
    // Both keys are created read-only in advance. The first makes the class registration fail, and
    // the second makes the type library fail too, so the box it raises is the evidence that it was
    // still attempted.
    ASSERT_TRUE(classes.MakeReadOnlyKey(ClassKeyName(CLSID_QxFVCallback).c_str()));
    ASSERT_TRUE(classes.MakeReadOnlyKey(typeLibKey.c_str()));
    MessageBoxCatcher catcher;
    ASSERT_TRUE(catcher.IsActive());

    // Two steps fail, and the result must be the access error of the class key, not whatever the
    // type library step returned.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), Dll().RegisterServer());

    // The class key itself exists because the test made it, so the check is that nothing was added
    // below it.
    EXPECT_EQ(0u, ClassesSubkeyCount(ClassKeyName(CLSID_QxFVCallback)));
    EXPECT_FALSE(ClassesKeyExists(ClassKeyName(CLSID_QxFVCallbackAbout)));
    EXPECT_FALSE(ClassesKeyExists("MediaFoundation"));
    EXPECT_EQ(0u, CountEnumerated(MFT_CATEGORY_QX_PRIVATE, CLSID_QxFVCallback));
    EXPECT_EQ(0u, CountEnumerated(MFT_CATEGORY_VIDEO_EFFECT, CLSID_QxFVCallback));
    // Asserted because the first box is read next. More than one would mean that the failed class
    // registration showed a message as well.
    ASSERT_EQ(1u, catcher.Boxes().size());
    EXPECT_EQ("Error", catcher.Boxes()[0].caption);
    EXPECT_EQ("Failed to register type library: " + Dll().Path(), catcher.Boxes()[0].text);
}

// bShowMessage is the input that allows a box, and expectedText says whether one must appear. A
// missing file fails either way, so the flag changes only the message and not the result.
struct TypeLibCase
{
    const char* name;
    const WCHAR* pszPath;  // null: the DLL's own path
    BOOL bShowMessage;
    bool bSucceeds;
    const char* expectedText;  // null: no box
};

// Each case's own catcher sees its box; the fixture's sees none.
TEST_F(RegistrationTest, TypeLibraryFromPath)
{
    const TypeLibCase cases[] = {
        { "own resource", nullptr, TRUE, true, nullptr },
        { "missing file, shown", L"C:\\no such dir\\none.dll", TRUE, false,
          "Failed to register type library: C:\\no such dir\\none.dll" },
        { "missing file, silent", L"C:\\no such dir\\none.dll", FALSE, false, nullptr },
    };
    // The registration function takes a wide path, so the DLL's path is asked for again in that
    // form; rows with a null path use it.
    WCHAR wszDll[MAX_PATH];
    GetModuleFileNameW(Dll().Handle(), wszDll, MAX_PATH);
    for (const TypeLibCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageBoxCatcher catcher;
        const HRESULT hr = RegisterTypeLibFromPath(c.pszPath ? c.pszPath : wszDll, c.bShowMessage);
        EXPECT_EQ(c.bSucceeds, SUCCEEDED(hr)) << std::hex << hr;
        ASSERT_EQ(c.expectedText ? 1u : 0u, catcher.Boxes().size());
        if (c.expectedText)
        {
            EXPECT_EQ(c.expectedText, catcher.Boxes()[0].text);
        }
    }
}

TEST(RegistryHelpers, ObjectKeyName)
{
    CHAR szName[kRegistryNameChars];
    ASSERT_EQ(S_OK, CreateObjectKeyName(CLSID_QxFVCallback, szName, ARRAYSIZE(szName)));
    EXPECT_EQ(ClassKeyName(CLSID_QxFVCallback), szName);
    // 44 is the 6 characters of "CLSID\" and the 38 of a GUID in braces, without the terminator.
    EXPECT_EQ(44u, strlen(szName));
    // 20 characters cannot hold the 44 and a terminator, so the function has to fail instead of
    // returning a shortened key name.
    CHAR szShort[20];
    EXPECT_TRUE(FAILED(CreateObjectKeyName(CLSID_QxFVCallback, szShort, ARRAYSIZE(szShort))));
}

TEST_F(RegistrationTest, SetKeyValueMeasuresTheString)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "values", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &hKey, nullptr));
    // The first kRegistryNameChars characters are all 'x'. The string's own terminator lies just
    // behind them, so a search limited to that length finds none and must give up with
    // E_INVALIDARG.
    std::string unterminated(kRegistryNameChars, 'x');
    struct Case
    {
        const char* name;
        const char* pszValue;
        HRESULT expected;
    } const cases[] = {
        { "empty", "", S_OK },
        { "text", "Both", S_OK },
        { "missing", nullptr, E_INVALIDARG },
        { "no terminator in reach", unterminated.data(), E_INVALIDARG },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case's name also serves as the name of the value, so each case writes a value of its
        // own and cannot be satisfied by what an earlier one left.
        EXPECT_EQ(c.expected, SetKeyValue(hKey, c.name, c.pszValue));
        const RegistryString read = ReadClassesString("values", c.name);
        if (c.expected != S_OK)
        {
            // A refused string must not leave a value behind, not even a partly written one.
            EXPECT_EQ(ERROR_FILE_NOT_FOUND, read.result);
            continue;
        }
        EXPECT_EQ(c.pszValue, read.value);
        // The stored size includes the terminator: "Both" takes 5 bytes.
        EXPECT_EQ(strlen(c.pszValue) + 1, read.cbData);
    }
    RegCloseKey(hKey);
}
}
