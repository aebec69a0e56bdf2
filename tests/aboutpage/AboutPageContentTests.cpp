// What the About page shows, how its link reacts to the mouse, and the help
// hook it hangs on its frame.
#include "aboutpage/AboutPageFixture.h"
#include "aboutprp/AboutResources.h"

#include <vector>

namespace
{
const DWORD LABEL_STYLES = SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | WS_GROUP | WS_CHILD | WS_VISIBLE;

class AboutPageShownTest : public AboutPageTest
{
protected:
    void SetUp() override
    {
        AboutPageTest::SetUp();
        ASSERT_EQ(S_OK, GiveObject(m_pPage.Get()));
        ASSERT_EQ(S_OK, ActivateIn(m_pPage.Get(), m_frame.Get()));
        m_hPage = PageWindow();
        ASSERT_NE(nullptr, m_hPage);
    }
    void TearDown() override
    {
        if (m_pPage) m_pPage->Deactivate();
    }
    HWND Control(int id) const { return GetDlgItem(m_hPage, id); }
    // What the page does when the mouse is over a window and does something.
    void MouseOver(HWND hWnd, UINT uMouseMsg)
    {
        SendMessageA(m_hPage, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(HTCLIENT, uMouseMsg));
    }

    HWND m_hPage = nullptr;
};

struct ControlCase
{
    const char* name;
    int id;
    RECT units;  // x, y, width, height in dialog units
    DWORD dwStyle;
    DWORD dwExStyle;  // besides what the system adds
};

class AboutPageControlTest : public AboutPageShownTest, public testing::WithParamInterface<ControlCase> {};

TEST_P(AboutPageControlTest, PlaceAndStyles)
{
    const ControlCase& c = GetParam();
    HWND hControl = nullptr;
    if (c.id != -1) hControl = Control(c.id);
    else
    {
        // The one label without an id says "All Rights Reserved".
        for (HWND h = GetWindow(m_hPage, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        {
            char szText[64] = {};
            GetWindowTextA(h, szText, sizeof(szText));
            if (static_cast<WORD>(GetDlgCtrlID(h)) == 0xFFFF && strcmp(szText, "All Rights Reserved") == 0) hControl = h;
        }
    }
    ASSERT_NE(nullptr, hControl);
    char szClass[32] = {};
    GetClassNameA(hControl, szClass, sizeof(szClass));
    EXPECT_STRCASEEQ("Static", szClass);

    RECT expected = c.units;
    MapDialogRect(m_hPage, &expected);
    RECT rc = {};
    GetWindowRect(hControl, &rc);
    MapWindowPoints(nullptr, m_hPage, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(expected.left, rc.left);
    EXPECT_EQ(expected.top, rc.top);
    // The icon control takes the size of its icon.
    if (c.id != IDC_ABOUT_ICON)
    {
        EXPECT_EQ(expected.right, rc.right - rc.left);
        EXPECT_EQ(expected.bottom, rc.bottom - rc.top);
    }
    EXPECT_EQ(c.dwStyle, static_cast<DWORD>(GetWindowLongA(hControl, GWL_STYLE)) & ~WS_TABSTOP);
    EXPECT_EQ(c.dwExStyle, static_cast<DWORD>(GetWindowLongA(hControl, GWL_EXSTYLE)) & (WS_EX_STATICEDGE | WS_EX_TRANSPARENT));
}

const ControlCase kControlCases[] = {
    { "Icon", IDC_ABOUT_ICON, { 80, 6, 20, 20 }, SS_ICON | SS_NOTIFY | WS_CHILD | WS_VISIBLE, 0 },
    { "Name", IDC_ABOUT_NAME, { 1, 27, 174, 11 }, LABEL_STYLES, 0 },
    { "Copyright", IDC_ABOUT_COPYRIGHT, { 11, 37, 155, 11 }, LABEL_STYLES, 0 },
    { "Rights", -1, { 55, 51, 66, 11 }, LABEL_STYLES, 0 },
    { "Link", IDC_ABOUT_LINK, { 47, 81, 83, 12 }, LABEL_STYLES, WS_EX_STATICEDGE | WS_EX_TRANSPARENT },
};

INSTANTIATE_TEST_SUITE_P(Dialog, AboutPageControlTest, testing::ValuesIn(kControlCases),
                         [](const testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

TEST_F(AboutPageShownTest, ShowsTheProductNameCopyrightYearAndLink)
{
    EXPECT_EQ("Morvane MF Video Callback Transform", ControlText(m_hPage, IDC_ABOUT_NAME));
    std::string copyright = ControlText(m_hPage, IDC_ABOUT_COPYRIGHT);
    EXPECT_EQ(std::string::npos, copyright.find("%d")) << copyright;
    EXPECT_NE(std::string::npos, copyright.find("-2021 ")) << copyright;
    EXPECT_EQ("www.morvane.example", ControlText(m_hPage, IDC_ABOUT_LINK));
    EXPECT_NE(nullptr, reinterpret_cast<HICON>(SendMessageA(Control(IDC_ABOUT_ICON), STM_GETICON, 0, 0)));

    // A second activation makes a new window and fills its year once more.
    ASSERT_EQ(S_OK, m_pPage->Deactivate());
    ASSERT_EQ(S_OK, ActivateIn(m_pPage.Get(), m_frame.Get()));
    m_hPage = PageWindow();
    EXPECT_EQ(copyright, ControlText(m_hPage, IDC_ABOUT_COPYRIGHT));
}

TEST(AboutPageResources, IconGroupHoldsTwoImagesOf32Bits)
{
    HMODULE hDll = ComponentDll::Instance().Handle();
    HRSRC hGroup = FindResourceA(hDll, MAKEINTRESOURCEA(5241), MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */);
    ASSERT_NE(nullptr, hGroup);
#pragma pack(push, 2)
    struct GroupEntry { BYTE bWidth, bHeight, bColors, bReserved; WORD wPlanes, wBitCount; DWORD dwBytes; WORD nId; };
    struct Group { WORD wReserved, wType, wCount; GroupEntry entries[1]; };
#pragma pack(pop)
    const auto* pGroup = static_cast<const Group*>(LockResource(LoadResource(hDll, hGroup)));
    ASSERT_NE(nullptr, pGroup);
    ASSERT_EQ(2, pGroup->wCount);
    std::vector<int> sizes;
    for (int i = 0; i < pGroup->wCount; ++i)
    {
        EXPECT_EQ(32, pGroup->entries[i].wBitCount);
        EXPECT_EQ(pGroup->entries[i].bWidth, pGroup->entries[i].bHeight);
        sizes.push_back(pGroup->entries[i].bWidth);
    }
    EXPECT_EQ((std::vector<int>{ 32, 16 }), sizes);

    // Both sizes load as icons.
    for (int size : { 32, 16 })
    {
        HICON hIcon = static_cast<HICON>(LoadImageA(hDll, MAKEINTRESOURCEA(5241), IMAGE_ICON, size, size, 0));
        ASSERT_NE(nullptr, hIcon) << size;
        DestroyIcon(hIcon);
    }
}

TEST_F(AboutPageShownTest, LinkIsDrawnBlueOnTheDialogFace)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    ASSERT_NE(nullptr, hdc);
    auto hBrush = reinterpret_cast<HBRUSH>(SendMessageA(m_hPage, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                                                        reinterpret_cast<LPARAM>(Control(IDC_ABOUT_LINK))));
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), hBrush);
    EXPECT_EQ(0xE60000u, GetTextColor(hdc));
    EXPECT_EQ(TRANSPARENT, GetBkMode(hdc));

    // The other labels keep the system's text colour.
    SetTextColor(hdc, RGB(1, 2, 3));
    SendMessageA(m_hPage, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(Control(IDC_ABOUT_NAME)));
    EXPECT_NE(0xE60000u, GetTextColor(hdc));
    DeleteDC(hdc);
}

// The link shows the hand by taking the cursor away from the static control
// class; every static control of the process shares that class.
ULONG_PTR StaticClassCursor(HWND hAnyStatic) { return GetClassLongPtrA(hAnyStatic, GCLP_HCURSOR); }

TEST_F(AboutPageShownTest, HandOverTheLinkAndTheClassCursorComesBack)
{
    HWND hLink = Control(IDC_ABOUT_LINK), hName = Control(IDC_ABOUT_NAME);
    const ULONG_PTR classCursor = StaticClassCursor(hName);
    ASSERT_NE(0u, classCursor);
    HCURSOR hArrow = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(hArrow);

    MouseOver(hLink, WM_MOUSEMOVE);
    EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), GetCursor());
    EXPECT_EQ(0u, StaticClassCursor(hName));
    MouseOver(hLink, WM_MOUSEMOVE);
    EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), GetCursor());

    MouseOver(hName, WM_MOUSEMOVE);
    EXPECT_EQ(hArrow, GetCursor());
    EXPECT_EQ(classCursor, StaticClassCursor(hName));

    // Leaving the page with the hand shown: deactivation gives it back.
    MouseOver(hLink, WM_MOUSEMOVE);
    EXPECT_EQ(0u, StaticClassCursor(hName));
    TestFrameWindow other;
    ASSERT_EQ(S_OK, m_pPage->Deactivate());
    EXPECT_EQ(classCursor, StaticClassCursor(other.Get()));
}

// The frame's window procedure and user data while pages hook it.
struct FrameState
{
    LONG_PTR proc, userData;
    bool operator==(const FrameState& o) const { return proc == o.proc && userData == o.userData; }
};

FrameState StateOf(HWND hFrame)
{
    return { GetWindowLongPtrA(hFrame, GWLP_WNDPROC), GetWindowLongPtrA(hFrame, GWLP_USERDATA) };
}

struct HookCase
{
    const char* name;
    LONG_PTR userData;        // the frame's own value before any page
    bool bFirstLeavesFirst;   // which of two pages is deactivated first
};

class FrameHelpHookTest : public AboutPageTest, public testing::WithParamInterface<HookCase> {};

TEST_P(FrameHelpHookTest, FirstPageHooksEitherDeactivationUnhooks)
{
    const HookCase& c = GetParam();
    HWND hFrame = m_frame.Get();
    SetWindowLongPtrA(hFrame, GWLP_USERDATA, c.userData);
    const FrameState original = StateOf(hFrame);

    ComPtr<IPropertyPage> pSecond = CreateAboutPage();
    ASSERT_TRUE(pSecond);
    ASSERT_EQ(S_OK, GiveObject(m_pPage.Get()));
    ASSERT_EQ(S_OK, GiveObject(pSecond.Get()));

    ASSERT_EQ(S_OK, ActivateIn(m_pPage.Get(), hFrame));
    const FrameState hooked = StateOf(hFrame);
    EXPECT_NE(original.proc, hooked.proc);
    EXPECT_NE(original.userData, hooked.userData);
    EXPECT_EQ(0x4B484651u, *reinterpret_cast<const DWORD*>(hooked.userData));

    ASSERT_EQ(S_OK, ActivateIn(pSecond.Get(), hFrame));
    EXPECT_TRUE(StateOf(hFrame) == hooked);

    IPropertyPage* pFirstOut = c.bFirstLeavesFirst ? m_pPage.Get() : pSecond.Get();
    IPropertyPage* pLastOut = c.bFirstLeavesFirst ? pSecond.Get() : m_pPage.Get();
    ASSERT_EQ(S_OK, pFirstOut->Deactivate());
    EXPECT_TRUE(StateOf(hFrame) == original);
    ASSERT_EQ(S_OK, pLastOut->Deactivate());
    EXPECT_TRUE(StateOf(hFrame) == original);

    // The frame still works as its own window.
    EXPECT_TRUE(SetWindowTextA(hFrame, "still there"));
}

const HookCase kHookCases[] = {
    { "FirstLeavesFirst", 0, true },
    { "SecondLeavesFirst", 0, false },
    // A frame that keeps its own number there: not a record, never read as one.
    { "FrameKeepsANumber", 0x1234, true },
    { "FrameKeepsAnAddressOfCode", reinterpret_cast<LONG_PTR>(&DefWindowProcA), false },
};

INSTANTIATE_TEST_SUITE_P(Frame, FrameHelpHookTest, testing::ValuesIn(kHookCases),
                         [](const testing::TestParamInfo<HookCase>& info) { return info.param.name; });
}

namespace
{
// Two pages of one process share the static control class: whichever order
// their hands come and go in, the class ends with a cursor.
TEST_F(AboutPageTest, TwoPagesShowingTheHandLeaveTheClassWithACursor)
{
    TestFrameWindow otherFrame;
    ComPtr<IPropertyPage> pSecond = CreateAboutPage();
    ASSERT_TRUE(pSecond);
    ASSERT_EQ(S_OK, GiveObject(m_pPage.Get()));
    ASSERT_EQ(S_OK, GiveObject(pSecond.Get()));
    ASSERT_EQ(S_OK, ActivateIn(m_pPage.Get(), m_frame.Get()));
    ASSERT_EQ(S_OK, ActivateIn(pSecond.Get(), otherFrame.Get()));
    HWND hFirst = GetWindow(m_frame.Get(), GW_CHILD), hSecond = GetWindow(otherFrame.Get(), GW_CHILD);
    const ULONG_PTR classCursor = GetClassLongPtrA(GetDlgItem(hFirst, IDC_ABOUT_NAME), GCLP_HCURSOR);

    // The mouse goes from the first page's link straight to the second's.
    for (HWND hPage : { hFirst, hSecond })
    {
        SendMessageA(hPage, WM_SETCURSOR, reinterpret_cast<WPARAM>(GetDlgItem(hPage, IDC_ABOUT_LINK)),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
    ASSERT_EQ(S_OK, m_pPage->Deactivate());
    SendMessageA(hSecond, WM_SETCURSOR, reinterpret_cast<WPARAM>(GetDlgItem(hSecond, IDC_ABOUT_NAME)),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(classCursor, GetClassLongPtrA(GetDlgItem(hSecond, IDC_ABOUT_NAME), GCLP_HCURSOR));
    ASSERT_EQ(S_OK, pSecond->Deactivate());
}
}
