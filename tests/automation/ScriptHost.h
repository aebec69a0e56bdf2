#pragma once
// The platform's VBScript or JScript engine in a small script host: objects are added as
// named items, a script runs, and its global variables are read afterwards.
// Runs on the thread that makes it, which must be in a single-threaded
// apartment, as a script host's thread is.

#include "util/ComPtr.h"

#include <activscp.h>
#include <oaidl.h>
#include <string>
#include <vector>

class ScriptHost
{
public:
    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    enum class Language { VBScript, JScript };
    HRESULT Start(Language language = Language::VBScript);
    // The object is known to scripts by this name.
    HRESULT AddObject(const WCHAR* pszName, IUnknown* pObject);
    // Runs the statements now. A script error ends them; it is in Errors().
    HRESULT Run(const WCHAR* pszScript);
    // A global variable of the scripts run so far.
    HRESULT GetGlobal(const WCHAR* pszName, VARIANT* pValue);

    const std::vector<std::wstring>& Errors() const;

private:
    class Site;
    Site* m_pSite = nullptr;
    ComPtr<IActiveScript> m_pScript;
    ComPtr<IActiveScriptParse> m_pParse;
};
