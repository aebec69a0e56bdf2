/*
 * Runs a property page whose window is a modeless dialog built from a resource template. The host
 * supplies a site and one object, then activates the page; activation is refused without an object
 * or while a window already exists. m_hPageWnd is the shared state that says whether the page is
 * active, and showing, moving and deactivating all depend on it. Window messages enter through a
 * static dialog procedure, which finds the page in DWLP_USER and passes them to a virtual handler.
 * Apply needs both site and object, and leaves the real work to CommitChanges.
 */
#include "ui/CBasePropertyPage.h"

namespace
{
const SIZE DEFAULT_PAGE_SIZE = { 340, 150 };
const int MAX_TITLE = 256;

bool IsActive(HWND hPageWnd) { return hPageWnd != nullptr; }
}

CBasePropertyPage::CBasePropertyPage(HINSTANCE hResources, UINT idTitle, UINT idDialog)
    : m_idTitle(idTitle), m_idDialog(idDialog), m_hResources(hResources)
{
}

// By now the derived part is gone, so the base DetachObjects is called by name and no override
// runs. A derived page that holds on to its object must let go of it in its own destructor.
CBasePropertyPage::~CBasePropertyPage()
{
    m_fHasObject = FALSE;
    CBasePropertyPage::DetachObjects();
}

// Setting and clearing must alternate: a second site is refused until the first is cleared with
// null, and clearing without a site is refused too.
HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetPageSite(IPropertyPageSite* pPageSite)
{
    if (pPageSite)
    {
        if (m_pPageSite) return E_UNEXPECTED;
        m_pPageSite = pPageSite;
        return S_OK;
    }
    if (!m_pPageSite) return E_UNEXPECTED;
    m_pPageSite.Reset();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Activate(HWND hWndParent, LPCRECT pRect, BOOL /*bModal*/)
{
    if (!pRect) return E_POINTER;
    if (!m_fHasObject || IsActive(m_hPageWnd)) return E_UNEXPECTED;

    // WM_INITDIALOG arrives before this call returns, so the page gets messages while m_hPageWnd
    // is still null. HandlePageMessage answers 0 to them.
    HWND hWnd = CreateDialogParamA(m_hResources, MAKEINTRESOURCEA(m_idDialog), hWndParent, &PageDialogProc,
                                   reinterpret_cast<LPARAM>(this));
    if (!hWnd) return E_OUTOFMEMORY;
    m_hPageWnd = hWnd;
    // The hook runs before the page is moved and shown, so the derived page can fill its controls
    // first. Its result is not used.
    PageActivated();
    Move(pRect);
    return Show(SW_SHOWNORMAL);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Deactivate()
{
    if (!IsActive(m_hPageWnd)) return E_UNEXPECTED;
    HWND hWnd = m_hPageWnd;
    // With no page window the style change below is not undone by
    // HandlePageMessage.
    m_hPageWnd = nullptr;
    SetWindowLongPtrA(hWnd, GWL_EXSTYLE, GetWindowLongPtrA(hWnd, GWL_EXSTYLE) & ~WS_EX_CONTROLPARENT);
    // The handle is put back because PageDeactivated runs while the window and its controls still
    // exist, and may need them.
    m_hPageWnd = hWnd;
    PageDeactivated();
    DestroyWindow(hWnd);
    m_hPageWnd = nullptr;
    return S_OK;
}

SIZE CBasePropertyPage::MeasureDialog() const
{
    SIZE size = DEFAULT_PAGE_SIZE;
    // The zero parameter leaves DWLP_USER null, so this throwaway dialog sends nothing to the page
    // object. If it can't be created, the default of 340 by 150 stands.
    HWND hWnd = CreateDialogParamA(m_hResources, MAKEINTRESOURCEA(m_idDialog), GetDesktopWindow(), &PageDialogProc, 0);
    if (!hWnd) return size;
    RECT rc = {};
    GetWindowRect(hWnd, &rc);
    size.cx = rc.right - rc.left;
    size.cy = rc.bottom - rc.top;
    DestroyWindow(hWnd);
    return size;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo)
{
    if (!pPageInfo) return E_POINTER;

    WCHAR wszTitle[MAX_TITLE] = {};
    // The buffer starts zeroed, so a missing string gives an empty title; a long one is cut to 255
    // characters.
    LoadStringW(m_hResources, m_idTitle, wszTitle, MAX_TITLE);
    size_t cbTitle = (lstrlenW(wszTitle) + 1) * sizeof(WCHAR);
    // The caller owns the title and frees it with CoTaskMemFree, so it must come from that
    // allocator.
    auto* pwszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(cbTitle));
    if (!pwszTitle) return E_OUTOFMEMORY;
    memcpy(pwszTitle, wszTitle, cbTitle);

    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = pwszTitle;
    pPageInfo->size = MeasureDialog();
    pPageInfo->pszDocString = nullptr;
    pPageInfo->pszHelpFile = nullptr;
    pPageInfo->dwHelpContext = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk)
{
    if (cObjects == 1)
    {
        if (!ppUnk || !ppUnk[0]) return E_POINTER;
        m_fHasObject = TRUE;
        return AttachObject(ppUnk[0]);
    }
    if (cObjects == 0)
    {
        m_fHasObject = FALSE;
        return DetachObjects();
    }
    return E_UNEXPECTED;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Show(UINT nCmdShow)
{
    if (!IsActive(m_hPageWnd)) return E_UNEXPECTED;
    if (nCmdShow != SW_HIDE && nCmdShow != SW_SHOWNORMAL && nCmdShow != SW_SHOW) return E_INVALIDARG;
    ShowWindow(m_hPageWnd, nCmdShow);
    InvalidateRect(m_hPageWnd, nullptr, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Move(LPCRECT pRect)
{
    if (!pRect) return E_POINTER;
    if (!IsActive(m_hPageWnd)) return E_UNEXPECTED;
    MoveWindow(m_hPageWnd, pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::IsPageDirty()
{
    return m_fChanged ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Apply()
{
    if (!m_fHasObject || !m_pPageSite) return E_UNEXPECTED;
    if (!m_fChanged) return S_OK;
    HRESULT hr = CommitChanges();
    // The page stays dirty when the commit fails, so a later Apply tries again.
    if (SUCCEEDED(hr)) m_fChanged = FALSE;
    return hr;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Help(LPCOLESTR /*pszHelpDir*/)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::TranslateAccelerator(MSG* /*pMsg*/)
{
    return E_NOTIMPL;
}

// The default hooks succeed and do nothing, so a derived page overrides just those it needs.
// SetObjects returns the results of the attach and detach hooks to the host.
HRESULT CBasePropertyPage::AttachObject(IUnknown* /*pObject*/) { return S_OK; }
HRESULT CBasePropertyPage::DetachObjects() { return S_OK; }
HRESULT CBasePropertyPage::PageActivated() { return S_OK; }
HRESULT CBasePropertyPage::PageDeactivated() { return S_OK; }
HRESULT CBasePropertyPage::CommitChanges() { return S_OK; }

INT_PTR CBasePropertyPage::HandlePageMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (!m_hPageWnd) return 0;
    // This message comes before the new style takes effect, so changing styleNew changes what is
    // applied.
    if (uMsg == WM_STYLECHANGING && wParam == static_cast<WPARAM>(GWL_EXSTYLE))
    {
        // The frame's dialog manager must step into the page's controls.
        reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew |= WS_EX_CONTROLPARENT;
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

INT_PTR CALLBACK CBasePropertyPage::PageDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_INITDIALOG)
    {
        SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
        auto* pPage = reinterpret_cast<CBasePropertyPage*>(lParam);
        if (!pPage) return TRUE;
        pPage->m_hDialog = hWnd;
    }
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no page here yet and are
    // answered below without one.
    auto* pPage = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrA(hWnd, DWLP_USER));
    if (!pPage) return TRUE;
    return pPage->HandlePageMessage(hWnd, uMsg, wParam, lParam);
}
