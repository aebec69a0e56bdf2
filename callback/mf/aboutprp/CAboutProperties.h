#pragma once
// The About page of the transform: icon, product name, copyright line and a
// link to the maker's web site; F1 opens the component's help.

#include "com/ComObject.h"
#include "ui/CBasePropertyPage.h"

class CAboutProperties : public ComObject<CBasePropertyPage, IPropertyPage>
{
public:
    static HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv);

    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* pPageInfo) override;
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR pszHelpDir) override;

    ~CAboutProperties() override;

protected:
    HRESULT AttachObject(IUnknown* pObject) override;
    HRESULT PageActivated() override;
    HRESULT PageDeactivated() override;
    INT_PTR HandlePageMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    CAboutProperties();

    INT_PTR OnSetCursor(HWND hUnderMouse, UINT uMouseMsg);
    void ShowHandCursor();
    void RestoreCursor();
    bool IsLink(HWND hWnd) const;

    HCURSOR m_hPrevCursor = nullptr;
    BOOL m_fHandCursor = FALSE;
    BOOL m_fLinkPressed = FALSE;
    char m_szComponentName[MAX_PATH] = {};
    char m_szProductName[MAX_PATH] = {};
    char m_szLinkUrl[MAX_PATH] = {};
    // The link's window class cursor while the hand is shown: the class is
    // shared by every static control of the process, so it is given back.
    HWND m_hCursorClassWnd = nullptr;
    ULONG_PTR m_hLinkClassCursor = 0;
};
