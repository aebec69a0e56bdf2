// The About page inside the platform's property frame, on a display: what it
// shows, the link under the mouse, and the help that F1 opens.
#include "aboutframe/FrameMouse.h"
#include "aboutframe/PropertyFrameThread.h"
#include "aboutframe/ScreenPixels.h"
#include "aboutframe/ShellRecorder.h"
#include "aboutprp/AboutResources.h"
#include "ui/FrameHelpHook.h"
#include "QxFVCallback.h"
#include "support/ComponentDll.h"
#include "util/ComPtr.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <prsht.h>
#include <ocidl.h>
#include <shellapi.h>
#include <fstream>

namespace
{
// The page's name control, the title by which the tests find message boxes and the name in the
// hook record are all compared with this one text.
const std::string PRODUCT = "Morvane MF Video Callback Transform";
const std::string LINK = "https://www.morvane.example/?utm_source=qx_component&utm_medium=about_dialog"
                         "&utm_campaign=Morvane-MF-Video-Callback-Transform&SrcOrigin=Morvane-MF-Video-Callback-Transform";
const std::string ONLINE_HELP =
    "https://www.morvane.example/help/sdk/v22/multimedia/transforms/Morvane-Video-Callback-Transform.html";
// Relative to a folder of the help path. The same constant creates the file and builds the
// expected path and the expected box text, so the three stay in step.
const std::string PAGE_FILE = "Filters\\MorvaneVideoCallbackTransform.htm";
const std::string PAGE_UI_FILE = "Filters\\MorvaneVideoCallbackTransform_UI.htm";
// The part before "::" is the compiled help file, the part after it the topic inside, which is
// written with forward slashes.
const std::string CHM_TOPIC = "ZrTransforms.chm::/Filters/MorvaneVideoCallbackTransform.htm";
const std::string CANT_FIND = "Can't find help file.";
// Compared character for character, line ends included. It is built from the two page names, so it
// has to stay below them: globals of one source file are initialized in the order they are
// defined.
const std::string MISSING_FILES =
    "The following help files were not found in the help path(s): \n\n- ...\\" + PAGE_FILE + "\n- ...\\" +
    PAGE_UI_FILE + "\n- ...\\zrfilters.chm\n";
const char HELP_PATH_KEY[] = "SOFTWARE\\Morvane Technologies, Inc.\\DShow\\Help";

// The program's folder with its final backslash: "C:\t\a.exe" gives "C:\t\". A path without any
// backslash gives an empty string, since npos + 1 is 0.
std::string ProgramFolder()
{
    char sz[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, sz, sizeof(sz));
    std::string path = sz;
    return path.substr(0, path.rfind('\\') + 1);
}

// One recorder serves all tests, so what one test opened stays in it until the fixture's SetUp
// clears it. Null outside the run of the environment.
ShellRecorder* g_pShell = nullptr;

// The shell's handlers and a stand-in HTML Help library, registered in the
// prefix before the page first needs them.
class FrameEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        HKEY hKey = nullptr;
        std::string library = ProgramFolder() + "help_standin.dll";
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32",
                                                 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr));
        // A null value name writes the key's default value, which is where InprocServer32 keeps
        // the path of the DLL. The size counts the terminating zero, as REG_SZ requires.
        RegSetValueExA(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                       static_cast<DWORD>(library.size() + 1));
        RegCloseKey(hKey);
        g_pShell = new ShellRecorder();
        ASSERT_TRUE(g_pShell->IsRegistered());
    }
    void TearDown() override
    {
        delete g_pShell;
        g_pShell = nullptr;
    }
};

// The initializer runs before main, so the environment is registered by the time the tests start.
// Googletest takes ownership of the object and deletes it; nothing here may.
const testing::Environment* const g_pEnvironment = testing::AddGlobalTestEnvironment(new FrameEnvironment);

// The stand-in's record of HtmlHelpA calls.
LONG HtmlHelpCalls(std::string* pLastFile = nullptr)
{
    HMODULE hStandIn = GetModuleHandleA("help_standin.dll");
    if (!hStandIn) return 0;
    using CallsFn = LONG(WINAPI*)(char*, int, UINT*);
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // types.
    auto pfnCalls = reinterpret_cast<CallsFn>(reinterpret_cast<void*>(GetProcAddress(hStandIn, "HelpStandInCalls")));
    char sz[MAX_PATH] = {};
    LONG cCalls = pfnCalls(sz, sizeof(sz), nullptr);
    if (pLastFile) *pLastFile = sz;
    return cCalls;
}

// Runs fn on the frame's thread; every message box it shows meanwhile is read
// and answered with OK. Returns the boxes' texts in order.
std::vector<std::string> RunAnsweringBoxes(PropertyFrameThread& frame, std::function<void()> fn)
{
    std::vector<std::string> texts;
    // Started without waiting for it: a message box is modal and holds fn up until it is answered,
    // so this thread has to stay free to do that.
    auto job = frame.Start(std::move(fn));
    DWORD dwStart = GetTickCount();
    // Looks for boxes about every 10 ms while fn runs and gives up after 30 s. The unsigned
    // subtraction stays right when the tick count wraps round to 0.
    while (!job->Wait(10) && GetTickCount() - dwStart < 30000)
    {
        for (HWND hBox : frame.MessageBoxes(PRODUCT))
        {
            texts.push_back(PropertyFrameThread::MessageBoxText(hBox));
            // Posted, not sent, so this thread does not get caught inside the box's own handling
            // of the button.
            PostMessageA(hBox, WM_COMMAND, IDOK, 0);
            // Without this wait the next round could find the same box still closing and record
            // its text twice.
            WaitUntil([&] { return !IsWindow(hBox); });
        }
    }
    job->Withdraw();
    return texts;
}

// Delivers the message that F1 produces, without needing the keyboard focus. SendMessageA returns
// only after the help has been handled, boxes included, so the end of the job means that the help
// request is over.
void SendHelp(HWND hTarget)
{
    HELPINFO info = { sizeof(info), HELPINFO_WINDOW, 0, hTarget, 0, { 0, 0 } };
    SendMessageA(hTarget, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

class AboutFrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_pShell);
        // Set again for each test, because the help tests switch it off in the shared recorder and
        // do not switch it back.
        g_pShell->SetWebOpens(true);
        g_pShell->Clear();
        ASSERT_TRUE(m_frame.IsOpen());
    }
    // Keeps a help path written by one test from reaching the next. Where the key was never made
    // the call just fails, and the result is ignored.
    void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, HELP_PATH_KEY); }

    // GetCursor answers for the calling thread's input state, so it has to be asked on the thread
    // that owns the frame's windows.
    HCURSOR FrameCursor()
    {
        HCURSOR hCursor = nullptr;
        m_frame.Run([&] { hCursor = GetCursor(); });
        return hCursor;
    }

    // Has to stay declared before m_mouse, which is constructed from it and, as members are
    // destroyed in reverse order, goes first.
    PropertyFrameThread m_frame;
    FrameMouse m_mouse{ m_frame };
};

TEST_F(AboutFrameTest, ShowsTheNameAndTheCopyrightRangeEndingIn2021)
{
    char szName[MAX_PATH] = {}, szCopyright[MAX_PATH] = {};
    GetWindowTextA(m_frame.Control(IDC_ABOUT_NAME), szName, sizeof(szName));
    GetWindowTextA(m_frame.Control(IDC_ABOUT_COPYRIGHT), szCopyright, sizeof(szCopyright));
    EXPECT_EQ(PRODUCT, szName);
    // The dash and the space pin 2021 as the end of a range; the next check shows that the year's
    // placeholder was filled in.
    EXPECT_NE(nullptr, strstr(szCopyright, "-2021 ")) << szCopyright;
    EXPECT_EQ(nullptr, strstr(szCopyright, "%d")) << szCopyright;
}

// A COLORREF holds blue in the high byte and red in the low one, the screen pixels the reverse:
// 0x00C0D4FF (red FF, green D4, blue C0) becomes 0xFFD4C0.
DWORD AsPixel(COLORREF colour) { return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour); }

TEST_F(AboutFrameTest, LinkIsDrawnBlueOnTheDialogFace)
{
    // RDW_UPDATENOW paints before the call returns, so the pixels read next are those of a
    // finished drawing.
    m_frame.Run([&] { RedrawWindow(m_frame.Frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); });
    SIZE size = {};
    std::vector<DWORD> pixels = ScreenPixels(m_frame.Control(IDC_ABOUT_LINK), &size);
    const DWORD blue = 0x0000E6, face = AsPixel(GetSysColor(COLOR_BTNFACE));
    size_t cBlue = 0, cFace = 0;
    for (DWORD pixel : pixels)
    {
        // A comparison adds 1 or 0. Only exact matches count, so a blended pixel at the edge of a
        // letter is in neither sum.
        cBlue += pixel == blue;
        cFace += pixel == face;
    }
    EXPECT_GT(cBlue, 20u) << "the link's text";
    EXPECT_GT(cFace, pixels.size() / 2) << "the dialog face behind it";
}

TEST_F(AboutFrameTest, HandOverTheLinkLeavesWithTheMouse)
{
    HWND hName = m_frame.Control(IDC_ABOUT_NAME);
    // The cursor is a property of the window class, shared by its windows, so it is noted here to
    // check later that it came back.
    const ULONG_PTR classCursor = GetClassLongPtrA(hName, GCLP_HCURSOR);
    const HCURSOR hHand = LoadCursor(nullptr, IDC_HAND);

    ASSERT_TRUE(m_mouse.MoveTo(hName));
    // Waits for some other cursor first; otherwise a hand that was already there would pass for
    // the effect of the next move.
    ASSERT_TRUE(WaitUntil([&] { return FrameCursor() != hHand && FrameCursor() != nullptr; }));
    ASSERT_TRUE(m_mouse.MoveTo(m_frame.Control(IDC_ABOUT_LINK)));
    EXPECT_TRUE(WaitUntil([&] { return FrameCursor() == hHand; }));
    // While the hand shows, the class has no cursor; with one, default handling would set it again
    // on mouse moves and displace the hand.
    EXPECT_EQ(0u, GetClassLongPtrA(hName, GCLP_HCURSOR));

    ASSERT_TRUE(m_mouse.MoveTo(hName));
    EXPECT_TRUE(WaitUntil([&] { return FrameCursor() != hHand; }));
    // A class left without its cursor would affect its other windows too, so the exact old value
    // has to be back.
    EXPECT_EQ(classCursor, GetClassLongPtrA(hName, GCLP_HCURSOR));
}

struct ClickCase
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    int idPress;
    int idRelease;
    bool bOpens;
};

class AboutFrameClickTest : public AboutFrameTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(AboutFrameClickTest, OpensTheLinkOnlyForAPressAndReleaseOnIt)
{
    const ClickCase& c = GetParam();
    HWND hLink = m_frame.Control(IDC_ABOUT_LINK);
    ASSERT_TRUE(m_mouse.MoveTo(m_frame.Control(c.idPress)));
    ASSERT_TRUE(m_mouse.Press());
    ASSERT_TRUE(m_mouse.MoveTo(m_frame.Control(c.idRelease)));
    ASSERT_TRUE(m_mouse.Release());

    // A click on the link afterwards: once it is logged, whatever the case
    // above opened has been started before it.
    ASSERT_TRUE(m_mouse.MoveTo(hLink));
    ASSERT_TRUE(m_mouse.Click());
    // The closing click always logs the link once; the case itself adds one more only if it opens.
    // Press and release on the link gives two entries, a release elsewhere gives one.
    std::vector<std::string> expected(c.bOpens ? 2 : 1, LINK);
    ASSERT_TRUE(g_pShell->WaitForOpened(expected.size()));
    EXPECT_EQ(expected, g_pShell->Settle());
}

const ClickCase kClickCases[] = {
    { "PressAndReleaseOnTheLink", IDC_ABOUT_LINK, IDC_ABOUT_LINK, true },
    { "PressOnTheLinkReleaseElsewhere", IDC_ABOUT_LINK, IDC_ABOUT_NAME, false },
    { "PressElsewhereReleaseOnTheLink", IDC_ABOUT_NAME, IDC_ABOUT_LINK, false },
};

INSTANTIATE_TEST_SUITE_P(Link, AboutFrameClickTest, testing::ValuesIn(kClickCases),
                         [](const testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

// A press whose release the page never saw must not linger and pair up with a later release on the
// link.
TEST_F(AboutFrameTest, PressReleasedOutsideThePageIsNoClickLater)
{
    HWND hLink = m_frame.Control(IDC_ABOUT_LINK);
    // Released on the frame below its tabs, where the page does not see it.
    HWND hTabs = FindWindowExA(m_frame.Frame(), nullptr, "SysTabControl32", nullptr);
    ASSERT_NE(nullptr, hTabs);
    RECT rcTabs = {};
    GetWindowRect(hTabs, &rcTabs);
    ASSERT_TRUE(m_mouse.MoveTo(hLink));
    ASSERT_TRUE(m_mouse.Press());
    // GetWindowRect gives screen coordinates: tabs with left 10 and bottom 300 put the mouse at
    // (14, 304), just under them.
    ASSERT_TRUE(m_mouse.MoveTo(POINT{ rcTabs.left + 4, rcTabs.bottom + 4 }));
    ASSERT_TRUE(m_mouse.Release());
    // A press elsewhere in the page and a release on the link.
    ASSERT_TRUE(m_mouse.MoveTo(m_frame.Control(IDC_ABOUT_NAME)));
    ASSERT_TRUE(m_mouse.Press());
    ASSERT_TRUE(m_mouse.MoveTo(hLink));
    ASSERT_TRUE(m_mouse.Release());

    // The only genuine click of the test. Exactly one logged link therefore means that neither
    // earlier release counted.
    ASSERT_TRUE(m_mouse.Click());
    ASSERT_TRUE(g_pShell->WaitForOpened(1));
    EXPECT_EQ(std::vector<std::string>{ LINK }, g_pShell->Settle());
}

// Folders of the local help path, each made with the files it names.
struct HelpFolder
{
    bool bChm = false, bPage = false, bPageUI = false;
    bool bExists = true;
    bool bTooLong = false;  // an entry longer than any path
};

std::string MakeHelpFolder(const std::string& root, int index, const HelpFolder& folder)
{
    // 300 characters exceed MAX_PATH (260) whatever the root is. The folder is only named in the
    // list, never created.
    if (folder.bTooLong) return root + std::string(300, 'x');
    std::string path = root + "folder" + std::to_string(index);
    if (!folder.bExists) return path;
    CreateDirectoryA(path.c_str(), nullptr);
    // Needed before the page files, because ofstream creates a file but not the folder it lies in.
    CreateDirectoryA((path + "\\Filters").c_str(), nullptr);
    auto touch = [&](bool bWanted, const std::string& file) {
        // The stream is a temporary, so the file is written and closed by the end of the
        // statement.
        if (bWanted) std::ofstream(path + "\\" + file) << "help";
    };
    touch(folder.bChm, "ZrTransforms.chm");
    touch(folder.bPage, PAGE_FILE);
    touch(folder.bPageUI, PAGE_UI_FILE);
    return path;
}

void RemoveTree(const std::string& path)
{
    // SHFileOperationA takes a list of names ended by two zeros: one is appended here, c_str()
    // supplies the other. Callers pass the path without its final backslash.
    std::string from = path + '\0';
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationA(&op);
}

enum class Opens { Nothing, OnlineHelp, CompiledHelp, PageFile, PageUIFile };

struct HelpCase
{
    const char* name;
    bool bWebOpens;
    bool bHelpPath;                  // the help-path key exists
    std::vector<HelpFolder> folders; // its list, in order
    bool bFromFrame;                 // F1 in the frame, else in the page
    Opens opens;
    // An index into folders, from 0; -1 where no local file is to be opened.
    int nOpenedFolder;               // which folder the opened file is in
    std::vector<std::string> boxes;
};

class AboutFrameHelpTest : public AboutFrameTest, public testing::WithParamInterface<HelpCase> {};

TEST_P(AboutFrameHelpTest, F1OpensOnlineHelpThenLocalFiles)
{
    const HelpCase& c = GetParam();
    char szTemp[MAX_PATH] = {};
    GetTempPathA(sizeof(szTemp), szTemp);
    const std::string root = std::string(szTemp) + "qx_help\\";
    // Clears what an earlier run may have left: a failed ASSERT leaves the test before the removal
    // at its end, and a stray file would change which help is found.
    RemoveTree(root.substr(0, root.size() - 1));
    CreateDirectoryA(root.c_str(), nullptr);

    std::vector<std::string> folders;
    std::string list;
    for (size_t i = 0; i < c.folders.size(); ++i)
    {
        folders.push_back(MakeHelpFolder(root, static_cast<int>(i), c.folders[i]));
        // Two folders give "...folder0;...folder1\;", so an even index checks the bare form and an
        // odd one the form with a backslash.
        list += folders.back() + (i % 2 ? "\\;" : ";");  // with and without a final backslash
    }
    if (c.bHelpPath)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, HELP_PATH_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &hKey, nullptr));
        RegSetValueExA(hKey, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                       static_cast<DWORD>(list.size() + 1));
        RegCloseKey(hKey);
    }
    ASSERT_TRUE(g_pShell->SetWebOpens(c.bWebOpens));

    const LONG cHelpCallsBefore = HtmlHelpCalls();
    // The frame's window around the page is the page's parent.
    HWND hTarget = c.bFromFrame ? GetParent(m_frame.Page()) : m_frame.Page();
    EXPECT_EQ(c.boxes, RunAnsweringBoxes(m_frame, [&] { SendHelp(hTarget); }));

    std::vector<std::string> opened = g_pShell->Settle();
    std::string lastHelpFile;
    const LONG cHelpCalls = HtmlHelpCalls(&lastHelpFile) - cHelpCallsBefore;
    // The test for a negative index comes first, as -1 must not reach the vector.
    const std::string folder = c.nOpenedFolder < 0 ? "" : folders[c.nOpenedFolder] + "\\";
    switch (c.opens)
    {
    case Opens::Nothing:
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(0, cHelpCalls);
        break;
    case Opens::OnlineHelp:
        EXPECT_EQ(std::vector<std::string>{ ONLINE_HELP }, opened);
        EXPECT_EQ(0, cHelpCalls) << "no local search";
        break;
    case Opens::CompiledHelp:
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(1, cHelpCalls);
        // Case is ignored because Windows paths do not distinguish it.
        EXPECT_STRCASEEQ((folder + CHM_TOPIC).c_str(), lastHelpFile.c_str());
        break;
    case Opens::PageFile:
    case Opens::PageUIFile:
        ASSERT_EQ(1u, opened.size());
        EXPECT_STRCASEEQ((folder + (c.opens == Opens::PageFile ? PAGE_FILE : PAGE_UI_FILE)).c_str(), opened[0].c_str());
        EXPECT_EQ(0, cHelpCalls);
        break;
    }
    RemoveTree(root.substr(0, root.size() - 1));
}

// The values follow the order of the fields: compiled help, page, UI page, exists, too long.
// Defined ahead of the case table, which copies them during initialization.
const HelpFolder EMPTY, CHM{ true }, PAGE{ false, true }, PAGE_UI{ false, false, true },
    ALL{ true, true, true }, BOTH_PAGES{ false, true, true }, MISSING{ false, false, false, false },
    TOO_LONG{ false, false, false, true, true };

// The order of folders outweighs the kind of file: in EarlierFolderFirst the UI page of folder 0
// wins over the compiled help of folder 1. Without the key one box appears; with a key but no
// files, the list of missing files comes before it.
const HelpCase kHelpCases[] = {
    { "OnlineFromPage", true, true, { CHM }, false, Opens::OnlineHelp, -1, {} },
    { "OnlineFromFrame", true, true, { CHM }, true, Opens::OnlineHelp, -1, {} },
    { "NoHelpPathFromPage", false, false, {}, false, Opens::Nothing, -1, { CANT_FIND } },
    { "NoHelpPathFromFrame", false, false, {}, true, Opens::Nothing, -1, { CANT_FIND } },
    { "CompiledHelp", false, true, { EMPTY, CHM }, false, Opens::CompiledHelp, 1, {} },
    { "CompiledHelpBeforePages", false, true, { ALL }, true, Opens::CompiledHelp, 0, {} },
    { "PageFile", false, true, { MISSING, PAGE }, false, Opens::PageFile, 1, {} },
    { "PageFileBeforeUIPage", false, true, { BOTH_PAGES }, false, Opens::PageFile, 0, {} },
    { "UIPageFile", false, true, { EMPTY, PAGE_UI }, true, Opens::PageUIFile, 1, {} },
    { "EarlierFolderFirst", false, true, { PAGE_UI, CHM }, false, Opens::PageUIFile, 0, {} },
    { "OverlongEntryPassedOver", false, true, { TOO_LONG, PAGE }, false, Opens::PageFile, 1, {} },
    { "NoFiles", false, true, { EMPTY, MISSING }, false, Opens::Nothing, -1, { MISSING_FILES, CANT_FIND } },
    { "NoFilesFromFrame", false, true, { EMPTY }, true, Opens::Nothing, -1, { MISSING_FILES, CANT_FIND } },
};

INSTANTIATE_TEST_SUITE_P(Help, AboutFrameHelpTest, testing::ValuesIn(kHelpCases),
                         [](const testing::TestParamInfo<HelpCase>& info) { return info.param.name; });

TEST_F(AboutFrameTest, F1KeyWithTheFocusInThePageOpensTheHelpOnce)
{
    // SetFocus works only for windows of the calling thread's queue, and SendInput delivers to
    // whatever has the focus, so both are arranged on the frame's thread first.
    m_frame.Run([&] {
        SetForegroundWindow(m_frame.Frame());
        SetFocus(m_frame.Control(IDC_ABOUT_LINK));
    });
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_F1;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
    ASSERT_TRUE(g_pShell->WaitForOpened(1));
    // WM_HELP passes from a child window to its parent by default, so the page and the hooked
    // frame could both answer one key; the list must hold a single entry.
    EXPECT_EQ(std::vector<std::string>{ ONLINE_HELP }, g_pShell->Settle());
}

TEST_F(AboutFrameTest, HelpOfThePageShowsNoBoxWithoutAHelpPath)
{
    ASSERT_TRUE(g_pShell->SetWebOpens(false));
    // A start value that differs from the expected S_OK, so a job that never gets as far as Help
    // fails the test.
    HRESULT hr = E_PENDING;
    std::vector<std::string> boxes = RunAnsweringBoxes(m_frame, [&] {
        ComPtr<IClassFactory> pFactory;
        ComPtr<IPropertyPage> pPage;
        ComPtr<IMFTransform> pTransform;
        ComponentDll::Instance().GetClassObject(CLSID_QxFVCallbackAbout, IID_IClassFactory,
                                                reinterpret_cast<void**>(pFactory.put()));
        pFactory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(pPage.put()));
        ComponentDll::Instance().CreateTransform(pTransform.put());
        IUnknown* pObject = pTransform.Get();
        // The page is created straight from its class factory, so the test does here what a frame
        // would do: it hands over the object before asking for help.
        pPage->SetObjects(1, &pObject);
        hr = pPage->Help(nullptr);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(g_pShell->Settle().empty());
}

// With FROM_ADDRESS the name argument is taken as an address inside the module. The reference
// count is left alone, so the handle needs no FreeLibrary. Null if the address lies in no module.
HMODULE ModuleOf(const void* pAddress)
{
    HMODULE hModule = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<const char*>(pAddress), &hModule);
    return hModule;
}

// The platform's frame hosts every page in a window of its own inside the
// sheet: each page hooks the window that is its parent, once.
TEST(AboutFrameTwoPages, EachPageHooksItsParentOnce)
{
    PropertyFrameThread frame(2);
    ASSERT_TRUE(frame.IsOpen());
    // A property sheet creates a page's window when the page is first shown, so the second page is
    // selected to bring its window and its hook into being.
    frame.Run([&] { SendMessageA(frame.Frame(), PSM_SETCURSEL, 1, 0); });
    std::vector<HWND> pages;
    ASSERT_TRUE(WaitUntil([&] {
        pages = frame.PageWindows();
        return pages.size() == 2;
    }));
    for (HWND hPage : pages)
    {
        HWND hParent = GetParent(hPage);
        const HelpHookRecord* pRecord = FindHelpHookRecord(hParent);
        ASSERT_NE(nullptr, pRecord);
        EXPECT_EQ(hPage, pRecord->hPageWnd);
        EXPECT_EQ(PRODUCT, pRecord->szName);
        // The hook's procedure is the component's; the one before it the frame's.
        EXPECT_EQ(ComponentDll::Instance().Handle(),
                  ModuleOf(reinterpret_cast<const void*>(GetWindowLongPtrA(hParent, GWLP_WNDPROC))));
        // Had the page hooked its parent a second time, the procedure saved as the previous one
        // would be the component's own.
        EXPECT_NE(ComponentDll::Instance().Handle(), ModuleOf(reinterpret_cast<const void*>(pRecord->pfnPrevProc)))
            << "hooked twice";
    }
}
}
