#pragma once
// The About page made through the DLL's class factory, a parent window to
// activate it in, and a page site that counts its references.

#include "QxFVCallback.h"
#include "com/ComUnknown.h"
#include "support/ComponentDll.h"
#include "util/ComPtr.h"

#include <gtest/gtest.h>

#include <ocidl.h>
#include <string>

HRESULT CreateAboutPage(IUnknown* pOuter, REFIID riid, void** ppv);
ComPtr<IPropertyPage> CreateAboutPage();

class TestPageSite : public ComUnknown<IPropertyPageSite>
{
public:
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* pLocaleID) override;
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** ppUnk) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    // Lives on the test's stack: References() tells who still holds it.
    void OnFinalRelease() override {}
};

// A hidden top-level window that stands in for the frame.
class TestFrameWindow
{
public:
    TestFrameWindow();
    ~TestFrameWindow();
    HWND Get() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

class AboutPageTest : public testing::Test
{
protected:
    void SetUp() override;
    // SetObjects with the transform, then Activate in the frame.
    HRESULT GiveObject(IPropertyPage* pPage);
    HRESULT ActivateIn(IPropertyPage* pPage, HWND hFrame);
    HWND PageWindow() const;  // the page dialog: the frame's child

    ComPtr<IPropertyPage> m_pPage;
    ComPtr<IMFTransform> m_pTransform;
    TestFrameWindow m_frame;
};

std::string ControlText(HWND hDialog, int id);
