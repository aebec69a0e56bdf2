#include "automation/ScriptHost.h"

#include "com/ComUnknown.h"

#include <initguid.h>
#include <map>

namespace
{
// The classes of the platform's VBScript and JScript engines.
DEFINE_GUID(CLSID_VBScriptEngine, 0xb54f3741, 0x5b07, 0x11cf, 0xa4, 0xb0, 0x00, 0xaa, 0x00, 0x4a, 0x55, 0xe8);
DEFINE_GUID(CLSID_JScriptEngine, 0xf414c260, 0x6ac0, 0x11cf, 0xb6, 0xd1, 0x00, 0xaa, 0x00, 0xbb, 0xbb, 0x58);
// IActiveScriptParse of a 32-bit and of a 64-bit engine (not in the import
// libraries): the interface has a different identifier in each.
DEFINE_GUID(IID_ScriptParse32, 0xbb1a2ae2, 0xa4f9, 0x11cf, 0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64);
DEFINE_GUID(IID_ScriptParse64, 0xc7ef7658, 0xe1ee, 0x480e, 0x97, 0xea, 0xd5, 0x2c, 0xb4, 0xd7, 0x6d, 0x17);
}

class ScriptHost::Site final : public ComUnknown<IActiveScriptSite>
{
public:

    HRESULT STDMETHODCALLTYPE GetLCID(LCID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR pstrName, DWORD dwReturnMask, IUnknown** ppiunkItem,
                                          ITypeInfo** ppti) override
    {
        // Cleared before the lookup, so an unknown name hands back no stale pointer.
        if (ppti) *ppti = nullptr;
        if (ppiunkItem) *ppiunkItem = nullptr;
        auto found = m_items.find(pstrName);
        if (found == m_items.end()) return TYPE_E_ELEMENTNOTFOUND;
        // The caller releases what it gets, so it needs a reference beyond the one the map holds.
        if ((dwReturnMask & SCRIPTINFO_IUNKNOWN) && ppiunkItem)
        {
            *ppiunkItem = found->second.Get();
            (*ppiunkItem)->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* pError) override
    {
        // Zeroed, so a query that fills nothing in still records an entry: "(no description)
        // [0x00000000]".
        EXCEPINFO info = {};
        pError->GetExceptionInfo(&info);
        std::wstring text = info.bstrDescription ? info.bstrDescription : L"(no description)";
        wchar_t szCode[32];
        swprintf(szCode, 32, L" [0x%08lx]", static_cast<unsigned long>(info.scode));
        m_errors.push_back(text + szCode);
        // The strings belong to this method once they are filled in; SysFreeString accepts null.
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

    std::map<std::wstring, ComPtr<IUnknown>> m_items;
    std::vector<std::wstring> m_errors;
};

ScriptHost::ScriptHost() : m_pSite(new Site) {}

ScriptHost::~ScriptHost()
{
    // Close comes first: it makes the engine drop the site and the named items while both are
    // still there.
    if (m_pScript) m_pScript->Close();
    m_pParse.Reset();
    m_pScript.Reset();
    // Emptied by hand, so that the objects are let go even if something still holds the site.
    m_pSite->m_items.clear();
    m_pSite->Release();
}

HRESULT ScriptHost::Start(Language language)
{
    const CLSID& clsid = language == Language::JScript ? CLSID_JScriptEngine : CLSID_VBScriptEngine;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                  reinterpret_cast<void**>(m_pScript.put()));
    if (FAILED(hr)) return hr;
    const GUID& iidParse = sizeof(void*) == 8 ? IID_ScriptParse64 : IID_ScriptParse32;
    if (FAILED(hr = m_pScript->QueryInterface(iidParse, reinterpret_cast<void**>(m_pParse.put()))))
        return hr;
    if (FAILED(hr = m_pScript->SetScriptSite(m_pSite))) return hr;
    if (FAILED(hr = m_pParse->InitNew())) return hr;
    // Once started, the engine runs each text as it is parsed, which Run depends on.
    return m_pScript->SetScriptState(SCRIPTSTATE_STARTED);
}

HRESULT ScriptHost::AddObject(const WCHAR* pszName, IUnknown* pObject)
{
    // Stored before the engine hears the name, as it may ask GetItemInfo for the object at once.
    m_pSite->m_items[pszName] = pObject;
    return m_pScript->AddNamedItem(pszName, SCRIPTITEM_ISVISIBLE);
}

HRESULT ScriptHost::Run(const WCHAR* pszScript)
{
    EXCEPINFO info = {};
    const HRESULT hr = m_pParse->ParseScriptText(pszScript, nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE,
                                                 nullptr, &info);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return hr;
}

HRESULT ScriptHost::GetGlobal(const WCHAR* pszName, VARIANT* pValue)
{
    // A null item name asks for the global namespace, where script variables are properties.
    ComPtr<IDispatch> pGlobals;
    HRESULT hr = m_pScript->GetScriptDispatch(nullptr, pGlobals.put());
    if (FAILED(hr)) return hr;
    LPOLESTR names[] = { const_cast<LPOLESTR>(pszName) };
    DISPID dispId = DISPID_UNKNOWN;
    if (FAILED(hr = pGlobals->GetIDsOfNames(IID_NULL, names, 1, 0, &dispId))) return hr;
    DISPPARAMS noArgs = {};
    return pGlobals->Invoke(dispId, IID_NULL, 0, DISPATCH_PROPERTYGET, &noArgs, pValue, nullptr, nullptr);
}

const std::vector<std::wstring>& ScriptHost::Errors() const
{
    // A live list that grows over the host's lifetime; compare its size before and after a Run to
    // find new errors.
    return m_pSite->m_errors;
}
