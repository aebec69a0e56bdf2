#pragma once
// IPropertyPage on top of a modeless dialog: the life cycle of the page and
// its window, with virtual hooks for the derived page. IUnknown is left to
// the derived class.

#include "util/ComPtr.h"

#include <windows.h>
#include <ocidl.h>

class CBasePropertyPage : public IPropertyPage
{
public:
    // The title string and the dialog template come from hResources.
    CBasePropertyPage(HINSTANCE hResources, UINT idTitle, UINT idDialog);

    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* pPageSite) override;
    HRESULT STDMETHODCALLTYPE Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) override;
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* pPageInfo) override;
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
    HRESULT STDMETHODCALLTYPE Show(UINT nCmdShow) override;
    HRESULT STDMETHODCALLTYPE Move(LPCRECT pRect) override;
    HRESULT STDMETHODCALLTYPE IsPageDirty() override;
    HRESULT STDMETHODCALLTYPE Apply() override;
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR pszHelpDir) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* pMsg) override;

    virtual ~CBasePropertyPage();

protected:
    virtual HRESULT AttachObject(IUnknown* pObject);
    virtual HRESULT DetachObjects();
    virtual HRESULT PageActivated();
    virtual HRESULT PageDeactivated();
    virtual HRESULT CommitChanges();
    // The dialog procedure's answer for one message of the page's window.
    virtual INT_PTR HandlePageMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    ComPtr<IPropertyPageSite> m_pPageSite;
    HWND m_hPageWnd = nullptr;
    HWND m_hDialog = nullptr;
    BOOL m_fChanged = FALSE;
    UINT m_idTitle;
    UINT m_idDialog;
    BOOL m_fHasObject = FALSE;
    HINSTANCE m_hResources;

private:
    static INT_PTR CALLBACK PageDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    SIZE MeasureDialog() const;
};
