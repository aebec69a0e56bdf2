// The platform's VBScript engine drives the transform through IDispatch, as
// a script of a user does.
#include "automation/AutomationFixture.h"
#include "automation/ScriptHost.h"

#include <functional>

namespace
{
DWORD WINAPI ApartmentThread(void* pContext)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (*static_cast<const std::function<void()>*>(pContext))();
    CoUninitialize();
    return 0;
}

// A script host's thread: a single-threaded apartment of its own.
void RunInApartment(const std::function<void()>& task)
{
    HANDLE hThread = CreateThread(nullptr, 0, &ApartmentThread, const_cast<std::function<void()>*>(&task), 0, nullptr);
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
}

std::string AsText(VARIANT* pValue)
{
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, pValue, VARIANT_ALPHABOOL, VT_BSTR))) return "(no text)";
    char szText[256] = "";
    WideCharToMultiByte(CP_UTF8, 0, V_BSTR(&text), -1, szText, sizeof(szText), nullptr, nullptr);
    VariantClear(&text);
    return szText;
}

struct ScriptStep
{
    const char* name;
    const WCHAR* statements;
    const WCHAR* variable;  // read after the step; null: none
    const char* expected;   // the variable as text
    bool bScriptError;
};

TEST(ScriptClient, VBScriptDrivesTheTransform)
{
    const ScriptStep steps[] = {
        { "put CallInSameThread", L"Transform.CallInSameThread = False\nsame = Transform.CallInSameThread",
          L"same", "False", false },
        { "read the position in seconds", L"seconds = Transform.CurrentPosition", L"seconds", "0", false },
        { "read the position in frames", L"frames = Transform.CurrentFramePosition", L"frames", "0", false },
        { "save, change, load",
          L"Transform.SaveAttributes\nTransform.CallInSameThread = True\nTransform.LoadAttributes\n"
          L"same = Transform.CallInSameThread",
          L"same", "False", false },
        { "reset", L"Transform.ResetToDefaults()\nsame = Transform.CallInSameThread", L"same", "True", false },
        { "methods are called with their names in any case", L"Transform.resettodefaults\nok = 1", L"ok", "1", false },
        { "no such member", L"Transform.NoSuchMember", nullptr, nullptr, true },
        { "wrong value type", L"Transform.CallInSameThread = \"neither\"", nullptr, nullptr, true },
        { "the palette getter fails", L"p = Transform.OutputPalette", nullptr, nullptr, true },
    };

    RunInApartment([&] {
        ComPtr<IMFTransform> pTransform;
        ASSERT_HRESULT_SUCCEEDED(ComponentDll::Instance().CreateTransform(&pTransform));
        ScriptHost host;
        ASSERT_EQ(S_OK, host.Start());
        ASSERT_EQ(S_OK, host.AddObject(L"Transform", pTransform.Get()));

        for (const ScriptStep& step : steps)
        {
            SCOPED_TRACE(step.name);
            const size_t cErrorsBefore = host.Errors().size();
            const HRESULT hr = host.Run(step.statements);
            const bool bError = host.Errors().size() > cErrorsBefore;
            EXPECT_EQ(step.bScriptError, bError);
            if (!step.bScriptError)
            {
                EXPECT_EQ(S_OK, hr);
            }
            if (!step.variable) continue;
            CVariant value;
            ASSERT_EQ(S_OK, host.GetGlobal(step.variable, &value));
            EXPECT_EQ(step.expected, AsText(&value));
        }

        // What the script set is what the host sees.
        ComPtr<IMFAttributes> pStore;
        ASSERT_EQ(S_OK, pTransform->GetAttributes(&pStore));
        UINT32 bSameThread = 0;
        EXPECT_EQ(S_OK, pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &bSameThread));
        EXPECT_EQ(1u, bSameThread);
    });
}
}
