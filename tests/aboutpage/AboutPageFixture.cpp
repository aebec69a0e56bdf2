/*
 * Makes the About page through the DLL's class factory and supplies the transform, frame and page
 * site that tests use with it. SetUp leaves the page inactive and without an object; a test calls
 * GiveObject, then ActivateIn, and can then find the page's dialog with PageWindow.
 */
#include "aboutpage/AboutPageFixture.h"

HRESULT CreateAboutPage(IUnknown* pOuter, REFIID riid, void** ppv)
{
    ComPtr<IClassFactory> pFactory;
    HRESULT hr = ComponentDll::Instance().GetClassObject(CLSID_QxFVCallbackAbout, IID_IClassFactory,
                                                         reinterpret_cast<void**>(pFactory.put()));
    if (FAILED(hr)) return hr;
    return pFactory->CreateInstance(pOuter, riid, ppv);
}

ComPtr<IPropertyPage> CreateAboutPage()
{
    // A failed creation shows as an empty pointer; the HRESULT is dropped.
    ComPtr<IPropertyPage> pPage;
    CreateAboutPage(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(pPage.put()));
    return pPage;
}

HRESULT STDMETHODCALLTYPE TestPageSite::GetLocaleID(LCID* pLocaleID)
{
    if (!pLocaleID) return E_POINTER;
    *pLocaleID = LOCALE_USER_DEFAULT;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TestPageSite::GetPageContainer(IUnknown** ppUnk)
{
    if (ppUnk) *ppUnk = nullptr;
    return E_NOTIMPL;
}

TestFrameWindow::TestFrameWindow()
{
    // STATIC is a system class, so no registration is needed; without WS_VISIBLE the window stays
    // hidden.
    m_hWnd = CreateWindowExA(0, "STATIC", "frame", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
}

TestFrameWindow::~TestFrameWindow()
{
    if (m_hWnd) DestroyWindow(m_hWnd);
}

void AboutPageTest::SetUp()
{
    ASSERT_NE(nullptr, m_frame.Get());
    m_pPage = CreateAboutPage();
    ASSERT_TRUE(m_pPage);
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(m_pTransform.put()));
}

HRESULT AboutPageTest::GiveObject(IPropertyPage* pPage)
{
    IUnknown* pObject = m_pTransform.Get();
    return pPage->SetObjects(1, &pObject);
}

HRESULT AboutPageTest::ActivateIn(IPropertyPage* pPage, HWND hFrame)
{
    RECT rc = { 4, 4, 344, 154 };
    return pPage->Activate(hFrame, &rc, FALSE);
}

HWND AboutPageTest::PageWindow() const
{
    // Null while no page is active in m_frame; pages in other frames are not looked at.
    return GetWindow(m_frame.Get(), GW_CHILD);
}

std::string ControlText(HWND hDialog, int id)
{
    char szText[512] = {};
    GetDlgItemTextA(hDialog, id, szText, sizeof(szText));
    return szText;
}
