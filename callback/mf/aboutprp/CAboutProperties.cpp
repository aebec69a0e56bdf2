#include "aboutprp/CAboutProperties.h"

#include "Module.h"
#include "aboutprp/AboutResources.h"
#include "ui/ComponentHelp.h"
#include "ui/DialogText.h"
#include "ui/FrameHelpHook.h"
#include "ui/HelpNames.h"

#include <shellapi.h>
#include <new>

namespace
{
const char PRODUCT_NAME[] = "Morvane MF Video Callback Transform";
// COLORREF is 0x00BBGGRR: blue is 0xE6 = 230, green and red are 0.
const COLORREF LINK_COLOUR = 0xE60000;
}

HRESULT CAboutProperties::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;

    return QueryNewObject(new (std::nothrow) CAboutProperties(), riid, ppv);
}

CAboutProperties::CAboutProperties() : ComObject(g_hModule, IDS_ABOUT_TITLE, IDD_ABOUT) {}

CAboutProperties::~CAboutProperties()
{
    // A frame that let go without Deactivate: the page's window and the
    // frame's help hook run this module's code with this page's address.
    if (m_hPageWnd) Deactivate();
}

HRESULT STDMETHODCALLTYPE CAboutProperties::GetPageInfo(PROPPAGEINFO* pPageInfo)
{
    HRESULT hr = CBasePropertyPage::GetPageInfo(pPageInfo);
    if (FAILED(hr)) return hr;

    // A name too long for a file name gives an empty help file.
    char szHelpFile[MAX_PATH];
    MakePageHelpFileName(m_szProductName, szHelpFile, sizeof(szHelpFile));

    // Each byte of szHelpFile gives at most one wide character, so MAX_PATH characters hold it
    // with its terminator.
    auto* pwszHelpFile = static_cast<LPOLESTR>(CoTaskMemAlloc(MAX_PATH * sizeof(WCHAR)));
    if (!pwszHelpFile)
    {
        // The base class has already allocated the title; after a failed call the caller would not
        // free it.
        CoTaskMemFree(pPageInfo->pszTitle);
        pPageInfo->pszTitle = nullptr;
        return E_OUTOFMEMORY;
    }
    if (MultiByteToWideChar(CP_ACP, 0, szHelpFile, -1, pwszHelpFile, MAX_PATH) == 0) pwszHelpFile[0] = L'\0';
    pPageInfo->pszHelpFile = pwszHelpFile;
    pPageInfo->dwHelpContext = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAboutProperties::Help(LPCOLESTR /*pszHelpDir*/)
{
    ShowComponentHelp(m_szProductName, COMPONENT_HELP_TRANSFORM);
    return S_OK;
}

HRESULT CAboutProperties::AttachObject(IUnknown* /*pObject*/)
{
    lstrcpynA(m_szProductName, PRODUCT_NAME, sizeof(m_szProductName));
    lstrcpynA(m_szComponentName, PRODUCT_NAME, sizeof(m_szComponentName));
    BuildProductLink(m_szProductName, m_szLinkUrl, sizeof(m_szLinkUrl));
    return S_OK;
}

HRESULT CAboutProperties::PageActivated()
{
    m_fHandCursor = FALSE;
    m_fLinkPressed = FALSE;
    HookFrameHelp(m_hDialog, m_szProductName, COMPONENT_HELP_TRANSFORM);
    FillYearPlaceholder(m_hDialog, IDC_ABOUT_COPYRIGHT);
    return S_OK;
}

HRESULT CAboutProperties::PageDeactivated()
{
    // Leaving with the hand still shown would keep the process's static controls without a class
    // cursor.
    if (m_fHandCursor) RestoreCursor();
    UnhookFrameHelp(m_hDialog);
    return S_OK;
}

bool CAboutProperties::IsLink(HWND hWnd) const
{
    // Without the null test a null handle would match a missing control, for which GetDlgItem
    // gives null.
    return hWnd && hWnd == GetDlgItem(m_hDialog, IDC_ABOUT_LINK);
}

void CAboutProperties::ShowHandCursor()
{
    // With no class cursor the link's own default handling leaves the hand.
    m_hCursorClassWnd = GetDlgItem(m_hDialog, IDC_ABOUT_LINK);
    // Read before it is cleared, and only while no hand is shown: a second call would find 0 and
    // lose the real cursor.
    m_hLinkClassCursor = GetClassLongPtrA(m_hCursorClassWnd, GCLP_HCURSOR);
    // Another page of the process may have taken it away just now: the class
    // gets the static control's own arrow back then, never none.
    if (!m_hLinkClassCursor) m_hLinkClassCursor = reinterpret_cast<ULONG_PTR>(LoadCursor(nullptr, IDC_ARROW));
    SetClassLongPtrA(m_hCursorClassWnd, GCLP_HCURSOR, 0);
    m_hPrevCursor = SetCursor(LoadCursor(nullptr, IDC_HAND));
    m_fHandCursor = TRUE;
}

void CAboutProperties::RestoreCursor()
{
    SetClassLongPtrA(m_hCursorClassWnd, GCLP_HCURSOR, m_hLinkClassCursor);
    m_hCursorClassWnd = nullptr;
    SetCursor(m_hPrevCursor);
    m_fHandCursor = FALSE;
}

// uMouseMsg is the mouse message that caused the WM_SETCURSOR. A click is a press and a release
// both seen over the link: press on it, release elsewhere on the page, and the flag is cleared
// without opening anything.
INT_PTR CAboutProperties::OnSetCursor(HWND hUnderMouse, UINT uMouseMsg)
{
    if (IsLink(hUnderMouse))
    {
        if (!m_fHandCursor) ShowHandCursor();
        if (uMouseMsg == WM_LBUTTONDOWN) m_fLinkPressed = TRUE;
        if (uMouseMsg == WM_LBUTTONUP && m_fLinkPressed)
        {
            // Cleared before the launch, so that one press opens the link once even if messages
            // are handled during the call.
            m_fLinkPressed = FALSE;
            ShellExecuteA(nullptr, "open", m_szLinkUrl, "", "", SW_SHOW);
        }
        return TRUE;
    }
    if (m_fHandCursor) RestoreCursor();
    // A press that starts elsewhere is no click on the link either, even when
    // the release of the earlier press on it went outside the page.
    if (uMouseMsg == WM_LBUTTONUP || uMouseMsg == WM_LBUTTONDOWN) m_fLinkPressed = FALSE;
    return TRUE;
}

INT_PTR CAboutProperties::HandlePageMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_SHOWWINDOW:
        SetDlgItemTextA(m_hPageWnd, IDC_ABOUT_NAME, m_szComponentName);
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(reinterpret_cast<HWND>(wParam), HIWORD(lParam));
    case WM_HELP:
        ShowComponentHelpOrNotice(m_szProductName, COMPONENT_HELP_TRANSFORM);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        if (!IsLink(reinterpret_cast<HWND>(lParam))) break;
        SetTextColor(reinterpret_cast<HDC>(wParam), LINK_COLOUR);
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // A system colour brush belongs to the system, so nobody has to delete it.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return CBasePropertyPage::HandlePageMessage(hWnd, uMsg, wParam, lParam);
}
