// The About page's IPropertyPage life cycle, its creation and its errors.
#include "aboutpage/AboutPageFixture.h"

#include <functional>

namespace
{
const ComponentDll& Dll() { return ComponentDll::Instance(); }

struct CreateCase
{
    const char* name;
    bool bOuter;
    const IID* pIid;
    bool bOutPointer;
    HRESULT expected;
};

class AboutPageCreateTest : public testing::TestWithParam<CreateCase> {};

TEST_P(AboutPageCreateTest, ResultAndModuleCount)
{
    const CreateCase& c = GetParam();
    ComPtr<IPropertyPage> pOuter;
    // A non-null outer makes this an aggregation request; another About page serves as one.
    if (c.bOuter) pOuter = CreateAboutPage();

    // A non-null start value shows whether a failing call cleared the pointer.
    void* pv = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(c.expected, CreateAboutPage(pOuter.Get(), *c.pIid, c.bOutPointer ? &pv : nullptr));
    // The outer page is a live object too, so it must go before the module count is read.
    pOuter.Reset();
    if (c.expected == S_OK)
    {
        // A live page keeps the module loaded.
        EXPECT_EQ(S_FALSE, Dll().CanUnloadNow());
        static_cast<IUnknown*>(pv)->Release();
    }
    // NoOutPointer leaves pv at 1 because its address was not passed; for the aggregated cases the
    // result code alone is checked.
    if (c.expected == E_NOINTERFACE && !c.bOuter) { EXPECT_EQ(nullptr, pv); }
    EXPECT_EQ(S_OK, Dll().CanUnloadNow());
}

// With an outer object the answer depends on the interface: IUnknown gives CLASS_E_NOAGGREGATION,
// while IPropertyPage gives E_NOINTERFACE.
const CreateCase kCreateCases[] = {
    { "PropertyPage", false, &IID_IPropertyPage, true, S_OK },
    { "Unknown", false, &IID_IUnknown, true, S_OK },
    { "PropertyPage2", false, &IID_IPropertyPage2, true, E_NOINTERFACE },
    { "ClassFactory", false, &IID_IClassFactory, true, E_NOINTERFACE },
    { "NoOutPointer", false, &IID_IPropertyPage, false, E_POINTER },
    { "AggregatedUnknown", true, &IID_IUnknown, true, CLASS_E_NOAGGREGATION },
    { "AggregatedPage", true, &IID_IPropertyPage, true, E_NOINTERFACE },
};

INSTANTIATE_TEST_SUITE_P(Factory, AboutPageCreateTest, testing::ValuesIn(kCreateCases),
                         [](const testing::TestParamInfo<CreateCase>& info) { return info.param.name; });

TEST_F(AboutPageTest, QueryInterfaceGivesOneIdentity)
{
    ComPtr<IUnknown> pUnknown;
    ASSERT_EQ(S_OK, m_pPage->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pUnknown.put())));
    EXPECT_EQ(static_cast<IUnknown*>(m_pPage.Get()), pUnknown.Get());
    void* pv = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, m_pPage->QueryInterface(IID_IPropertyPage2, &pv));
    EXPECT_EQ(nullptr, pv);
    EXPECT_EQ(E_POINTER, m_pPage->QueryInterface(IID_IPropertyPage, nullptr));
}

// A site has to be taken away with null before another is accepted, and null is refused when no
// site is held.
TEST_F(AboutPageTest, SetPageSiteHoldsOneSiteAtATime)
{
    TestPageSite site, other;
    EXPECT_EQ(E_UNEXPECTED, m_pPage->SetPageSite(nullptr));
    ASSERT_EQ(S_OK, m_pPage->SetPageSite(&site));
    // One reference is the test's own, the second the page's.
    EXPECT_EQ(2, site.References());
    EXPECT_EQ(E_UNEXPECTED, m_pPage->SetPageSite(&other));
    EXPECT_EQ(1, other.References());
    EXPECT_EQ(S_OK, m_pPage->SetPageSite(nullptr));
    EXPECT_EQ(1, site.References());
    EXPECT_EQ(E_UNEXPECTED, m_pPage->SetPageSite(nullptr));

    // The last release lets a site still held go.
    ASSERT_EQ(S_OK, m_pPage->SetPageSite(&other));
    // m_pPage holds the last reference, so Reset destroys the page, which must release its site.
    m_pPage.Reset();
    EXPECT_EQ(1, other.References());
}

struct SetObjectsCase
{
    const char* name;
    ULONG cObjects;
    int nArray;  // 0: no array, 1: null entries, 2: the transform in every entry
    HRESULT expected;
    bool bActivates;  // Activate afterwards succeeds
};

class AboutPageSetObjectsTest : public AboutPageTest, public testing::WithParamInterface<SetObjectsCase> {};

TEST_P(AboutPageSetObjectsTest, ResultAndWhetherThePageActivates)
{
    const SetObjectsCase& c = GetParam();
    IUnknown* objects[2] = {};
    if (c.nArray == 2) objects[0] = objects[1] = m_pTransform.Get();
    EXPECT_EQ(c.expected, m_pPage->SetObjects(c.cObjects, c.nArray ? objects : nullptr));
    // Activation needs one object, so the refused calls and the accepted count of 0 both leave the
    // page unable to activate.
    EXPECT_EQ(c.bActivates ? S_OK : E_UNEXPECTED, ActivateIn(m_pPage.Get(), m_frame.Get()));
    if (c.bActivates) { EXPECT_EQ(S_OK, m_pPage->Deactivate()); }
}

// The count decides before the entries do: two nulls give E_UNEXPECTED just like two transforms,
// while one null gives E_POINTER.
const SetObjectsCase kSetObjectsCases[] = {
    { "One", 1, 2, S_OK, true },
    { "OneNullEntry", 1, 1, E_POINTER, false },
    { "OneNoArray", 1, 0, E_POINTER, false },
    { "None", 0, 0, S_OK, false },
    { "Two", 2, 2, E_UNEXPECTED, false },
    { "TwoNullEntries", 2, 1, E_UNEXPECTED, false },
};

INSTANTIATE_TEST_SUITE_P(Page, AboutPageSetObjectsTest, testing::ValuesIn(kSetObjectsCases),
                         [](const testing::TestParamInfo<SetObjectsCase>& info) { return info.param.name; });

// Starts from a page that already has its object, unlike the None case above, so it shows that a
// count of 0 removes it.
TEST_F(AboutPageTest, SetObjectsWithNoneTakesTheObjectAway)
{
    ASSERT_EQ(S_OK, GiveObject(m_pPage.Get()));
    ASSERT_EQ(S_OK, m_pPage->SetObjects(0, nullptr));
    EXPECT_EQ(E_UNEXPECTED, ActivateIn(m_pPage.Get(), m_frame.Get()));
}

// Walks one page through its states: no object, object given, active, inactive, active again.
// Deactivate, Show and Move give E_UNEXPECTED while the page is not active.
TEST_F(AboutPageTest, ActivateAndDeactivateFollowThePageState)
{
    RECT rc = { 0, 0, 100, 100 };
    EXPECT_EQ(E_UNEXPECTED, ActivateIn(m_pPage.Get(), m_frame.Get()));
    EXPECT_EQ(E_UNEXPECTED, m_pPage->Deactivate());
    EXPECT_EQ(E_UNEXPECTED, m_pPage->Show(SW_SHOW));
    EXPECT_EQ(E_UNEXPECTED, m_pPage->Move(&rc));

    ASSERT_EQ(S_OK, GiveObject(m_pPage.Get()));
    // The object is set by now, so the missing rectangle is what fails; the page stays inactive
    // and the next Activate succeeds.
    EXPECT_EQ(E_POINTER, m_pPage->Activate(m_frame.Get(), nullptr, FALSE));
    ASSERT_EQ(S_OK, ActivateIn(m_pPage.Get(), m_frame.Get()));
    HWND hPage = PageWindow();
    ASSERT_NE(nullptr, hPage);
    EXPECT_TRUE(GetWindowLongA(hPage, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(E_UNEXPECTED, ActivateIn(m_pPage.Get(), m_frame.Get()));

    EXPECT_EQ(S_OK, m_pPage->Deactivate());
    // Deactivate destroys the dialog rather than hiding it, so a window handle kept from before is
    // dead.
    EXPECT_FALSE(IsWindow(hPage));
    EXPECT_EQ(E_UNEXPECTED, m_pPage->Deactivate());
    // The page can be shown again.
    EXPECT_EQ(S_OK, ActivateIn(m_pPage.Get(), m_frame.Get()));
    EXPECT_EQ(S_OK, m_pPage->Deactivate());
}

// A frame that lets go of a page it never deactivated: the page's window and
// the frame's help hook run this module's code with the page's address, so
// they go with the page.
TEST_F(AboutPageTest, TheLastReleaseOfAnActivePageTakesItsWindowAndTheFramesHook)
{
    const LONG_PTR frameProc = GetWindowLongPtrA(m_frame.Get(), GWLP_WNDPROC);
    ASSERT_EQ(S_OK, GiveObject(m_pPage.Get()));
    ASSERT_EQ(S_OK, ActivateIn(m_pPage.Get(), m_frame.Get()));
    HWND hPage = PageWindow();
    ASSERT_NE(nullptr, hPage);
    ASSERT_NE(frameProc, GetWindowLongPtrA(m_frame.Get(), GWLP_WNDPROC)) << "the frame's help is hooked";

    m_pPage.Reset();
    EXPECT_FALSE(IsWindow(hPage));
    EXPECT_EQ(frameProc, GetWindowLongPtrA(m_frame.Get(), GWLP_WNDPROC));
}

struct ShowCase
{
    const char* name;
    UINT nCmdShow;
    HRESULT expected;
    bool bVisible;
};

class AboutPageShowTest : public AboutPageTest, public testing::WithParamInterface<ShowCase> {};

TEST_P(AboutPageShowTest, ResultAndVisibility)
{
    const ShowCase& c = GetParam();
    ASSERT_EQ(S_OK, GiveObject(m_pPage.Get()));
    ASSERT_EQ(S_OK, ActivateIn(m_pPage.Get(), m_frame.Get()));
    EXPECT_EQ(c.expected, m_pPage->Show(c.nCmdShow));
    // Reads the style bit because IsWindowVisible also looks at the parents, and the frame is
    // hidden.
    EXPECT_EQ(c.bVisible, (GetWindowLongA(PageWindow(), GWL_STYLE) & WS_VISIBLE) != 0);
    EXPECT_EQ(S_OK, m_pPage->Deactivate());
}

// Activation has already made the page visible, so Hide is the one case that changes it; refused
// commands leave it shown.
const ShowCase kShowCases[] = {
    { "Hide", SW_HIDE, S_OK, false },
    { "Show", SW_SHOW, S_OK, true },
    { "ShowNormal", SW_SHOWNORMAL, S_OK, true },
    { "Maximize", SW_MAXIMIZE, E_INVALIDARG, true },
    { "Minimize", SW_MINIMIZE, E_INVALIDARG, true },
    { "ShowNoActivate", SW_SHOWNA, E_INVALIDARG, true },
};

INSTANTIATE_TEST_SUITE_P(Page, AboutPageShowTest, testing::ValuesIn(kShowCases),
                         [](const testing::TestParamInfo<ShowCase>& info) { return info.param.name; });

TEST_F(AboutPageTest, MovePlacesThePageInTheFrame)
{
    ASSERT_EQ(S_OK, GiveObject(m_pPage.Get()));
    ASSERT_EQ(S_OK, ActivateIn(m_pPage.Get(), m_frame.Get()));
    RECT target = { 10, 20, 210, 140 };
    EXPECT_EQ(S_OK, m_pPage->Move(&target));
    EXPECT_EQ(E_POINTER, m_pPage->Move(nullptr));
    RECT rc = {};
    GetWindowRect(PageWindow(), &rc);
    // Screen coordinates become frame coordinates, the ones Move takes; the rectangle is passed as
    // two points.
    MapWindowPoints(nullptr, m_frame.Get(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(target.left, rc.left);
    EXPECT_EQ(target.top, rc.top);
    EXPECT_EQ(200, rc.right - rc.left);
    EXPECT_EQ(120, rc.bottom - rc.top);
    EXPECT_EQ(S_OK, m_pPage->Deactivate());
}

TEST_F(AboutPageTest, NothingToApplyAndNoAccelerators)
{
    TestPageSite site;
    EXPECT_EQ(S_FALSE, m_pPage->IsPageDirty());
    // Apply needs both an object and a site: it fails with neither, fails with the object alone
    // and succeeds once both are set.
    EXPECT_EQ(E_UNEXPECTED, m_pPage->Apply());
    ASSERT_EQ(S_OK, GiveObject(m_pPage.Get()));
    EXPECT_EQ(E_UNEXPECTED, m_pPage->Apply());
    ASSERT_EQ(S_OK, m_pPage->SetPageSite(&site));
    EXPECT_EQ(S_OK, m_pPage->Apply());
    EXPECT_EQ(S_FALSE, m_pPage->IsPageDirty());
    MSG msg = {};
    EXPECT_EQ(E_NOTIMPL, m_pPage->TranslateAccelerator(&msg));
    // The fixture's page outlives this stack object, so it must let go of the site here.
    EXPECT_EQ(S_OK, m_pPage->SetPageSite(nullptr));
}

// Frees the strings GetPageInfo hands out, which the caller owns; CoTaskMemFree accepts null, as
// for the absent doc string.
struct PageInfo
{
    PROPPAGEINFO info = {};
    ~PageInfo()
    {
        CoTaskMemFree(info.pszTitle);
        CoTaskMemFree(info.pszDocString);
        CoTaskMemFree(info.pszHelpFile);
    }
};

TEST_F(AboutPageTest, PageInfoNamesTitleSizeAndHelpFile)
{
    EXPECT_EQ(E_POINTER, m_pPage->GetPageInfo(nullptr));

    PageInfo before;
    // Filled with junk so that a field GetPageInfo left unset would not pass as null or zero.
    memset(&before.info, 0xCD, sizeof(before.info));
    ASSERT_EQ(S_OK, m_pPage->GetPageInfo(&before.info));
    EXPECT_EQ(sizeof(PROPPAGEINFO), before.info.cb);  // 28 in a 32-bit process
    EXPECT_STREQ(L"About", before.info.pszTitle);
    // Without an object there is no name, so just the extension is left.
    EXPECT_STREQ(L".htm", before.info.pszHelpFile);
    EXPECT_EQ(nullptr, before.info.pszDocString);
    EXPECT_EQ(0u, before.info.dwHelpContext);

    ASSERT_EQ(S_OK, GiveObject(m_pPage.Get()));
    PageInfo after;
    ASSERT_EQ(S_OK, m_pPage->GetPageInfo(&after.info));
    // The name now comes from the transform, with its spaces removed.
    EXPECT_STREQ(L"MorvaneMFVideoCallbackTransform.htm", after.info.pszHelpFile);
    EXPECT_STREQ(L"About", after.info.pszTitle);

    // The size is the dialog's own: 177 x 99 dialog units in pixels.
    ASSERT_EQ(S_OK, ActivateIn(m_pPage.Get(), m_frame.Get()));
    RECT units = { 0, 0, 177, 99 };
    // The conversion uses the dialog's own font, so it needs the live window; that is why the page
    // is activated first.
    ASSERT_TRUE(MapDialogRect(PageWindow(), &units));
    EXPECT_EQ(units.right, after.info.size.cx);
    EXPECT_EQ(units.bottom, after.info.size.cy);
    EXPECT_EQ(after.info.size.cx, before.info.size.cx);
    EXPECT_EQ(S_OK, m_pPage->Deactivate());
}
}
