// The platform's VBScript and JScript engines drive the transform through
// IDispatch, as a script of a user does.
#include "automation/AutomationFixture.h"
#include "automation/ScriptHost.h"
#include "support/FramePush.h"
#include "support/TestCallback.h"

#include <functional>

namespace
{
DWORD WINAPI ApartmentThread(void* pContext)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (*static_cast<const std::function<void()>*>(pContext))();
    // Comes after the task has returned, so COM pointers local to the task are released while the
    // apartment still exists.
    CoUninitialize();
    return 0;
}

// A script host's thread: a single-threaded apartment of its own.
void RunInApartment(const std::function<void()>& task)
{
    HANDLE hThread = CreateThread(nullptr, 0, &ApartmentThread, const_cast<std::function<void()>*>(&task), 0, nullptr);
    // The wait keeps the task and what it captured by reference alive while the thread uses them.
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
}

// Converts through VT_BSTR. VARIANT_ALPHABOOL makes a Boolean read "True" or "False" instead of -1
// or 0, while an integer and a floating-point zero both give "0", so the expected texts need not
// name a type.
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

// One entry in a sequence run by a single engine, so variables and settings from earlier steps
// carry over.
struct ScriptStep
{
    const char* name;
    const WCHAR* statements;
    const WCHAR* variable;  // read after the step; null: none
    const char* expected;   // the variable as text
    bool bScriptError;
};

// The steps depend on their order. The first leaves CallInSameThread False; the fourth saves that,
// sets True and loads, so it reads False again; the reset then gives True. The failing steps at
// the end must leave that value alone, as the last check expects 1 in the store.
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

    // A failed ASSERT returns from the lambda only, so the thread still closes its apartment.
    RunInApartment([&] {
        ComPtr<IMFTransform> pTransform;
        ASSERT_HRESULT_SUCCEEDED(ComponentDll::Instance().CreateTransform(pTransform.put()));
        // Declared after the transform, so it is destroyed first and the engine closes while the
        // transform is alive.
        ScriptHost host;
        ASSERT_EQ(S_OK, host.Start());
        ASSERT_EQ(S_OK, host.AddObject(L"Transform", pTransform.Get()));

        for (const ScriptStep& step : steps)
        {
            SCOPED_TRACE(step.name);
            // Errors pile up over the steps, so growth in the list marks an error of this step.
            const size_t cErrorsBefore = host.Errors().size();
            const HRESULT hr = host.Run(step.statements);
            const bool bError = host.Errors().size() > cErrorsBefore;
            EXPECT_EQ(step.bScriptError, bError);
            if (!step.bScriptError)
            {
                EXPECT_EQ(S_OK, hr);
            }
            // Steps that are meant to fail name no variable, so they end here.
            if (!step.variable) continue;
            CVariant value;
            ASSERT_EQ(S_OK, host.GetGlobal(step.variable, &value));
            EXPECT_EQ(step.expected, AsText(&value));
        }

        // What the script set is what the host sees.
        ComPtr<IMFAttributes> pStore;
        ASSERT_EQ(S_OK, pTransform->GetAttributes(pStore.put()));
        UINT32 bSameThread = 0;
        EXPECT_EQ(S_OK, pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &bSameThread));
        EXPECT_EQ(1u, bSameThread);
    });
}

struct ScriptBindStep
{
    const char* name;
    const WCHAR* statements;
    bool bBound;  // a frame reaches the object bound from outside afterwards
};

struct ScriptLanguageCase
{
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    ScriptHost::Language language;
    std::vector<ScriptBindStep> steps;
};

class ScriptBindTest : public testing::TestWithParam<ScriptLanguageCase> {};

// A script binds an object of its own (of no callback interface: accepted,
// never called) and unbinds the way its language writes it; each step starts
// from an object bound from outside, whose calls tell what the script left.
TEST_P(ScriptBindTest, ScriptsBindAndUnbindAsTheyWriteIt)
{
    const ScriptLanguageCase& c = GetParam();
    RunInApartment([&] {
        ComPtr<IMFTransform> pTransform;
        ASSERT_HRESULT_SUCCEEDED(ComponentDll::Instance().CreateTransform(pTransform.put()));
        ComPtr<IQxFVCallback> pAutomation;
        ASSERT_EQ(S_OK, pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(pAutomation.put())));
        const UINT32 kWidth = 4, kHeight = 2;
        ASSERT_EQ(S_OK, pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight).Get(), 0));
        ASSERT_EQ(S_OK, pTransform->SetOutputType(0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight).Get(), 0));
        ScriptHost host;
        ASSERT_EQ(S_OK, host.Start(c.language));
        ASSERT_EQ(S_OK, host.AddObject(L"Transform", pTransform.Get()));

        for (const ScriptBindStep& step : c.steps)
        {
            SCOPED_TRACE(step.name);
            // A new object each time starts its count at 0 and takes the place of whatever the
            // step before left bound.
            ComPtr<TestCallback> pCallback = TestCallback::Create();
            ASSERT_EQ(S_OK, pAutomation->put_ReceiveProcObj(pCallback->Unknown()));
            const size_t cErrorsBefore = host.Errors().size();
            EXPECT_EQ(S_OK, host.Run(step.statements));
            EXPECT_EQ(cErrorsBefore, host.Errors().size()) << "script error";
            const DWORD cbFrame = kWidth * kHeight * 4;
            // The push has to succeed in either case: a frame still passes through when the script
            // has unbound the callback.
            EXPECT_EQ(S_OK, PushFrame(pTransform.Get(), MakeSample(PatternBytes(cbFrame, 1)).Get(),
                                      MakeEmptySample(cbFrame).Get()));
            EXPECT_EQ(step.bBound ? 1u : 0u, pCallback->CallCount());
        }
        // Unbinds on the thread that did the binding, before its apartment closes.
        ASSERT_EQ(S_OK, pAutomation->put_ReceiveProcObj(nullptr));
    });
}

// The first step of each language is the control: it shows that a frame does reach the outside
// object when the script leaves it alone. The others cover the forms an unbinding value takes:
// Nothing is an object variant holding null, Null and null are VT_NULL, Empty and undefined are
// VT_EMPTY, and 0 is an integer. In VBScript, Set also arrives as a put by reference, where a
// plain assignment is a plain put.
const ScriptLanguageCase kScriptLanguages[] = {
    { "VBScript", ScriptHost::Language::VBScript,
      { { "nothing done", L"x = 1", true },
        { "Set to an object", L"Set Transform.ReceiveProcObj = New RegExp", false },
        { "Set to Nothing", L"Set Transform.ReceiveProcObj = Nothing", false },
        { "Null", L"Transform.ReceiveProcObj = Null", false },
        { "Empty", L"Transform.ReceiveProcObj = Empty", false },
        { "0", L"Transform.ReceiveProcObj = 0", false } } },
    { "JScript", ScriptHost::Language::JScript,
      { { "nothing done", L"var x = 1;", true },
        { "an object", L"Transform.ReceiveProcObj = new Object();", false },
        { "null", L"Transform.ReceiveProcObj = null;", false },
        { "undefined", L"Transform.ReceiveProcObj = undefined;", false },
        { "0", L"Transform.ReceiveProcObj = 0;", false } } },
};

// Gives names such as Languages/ScriptBindTest.ScriptsBindAndUnbindAsTheyWriteIt/VBScript.
INSTANTIATE_TEST_SUITE_P(Languages, ScriptBindTest, testing::ValuesIn(kScriptLanguages),
                         [](const testing::TestParamInfo<ScriptLanguageCase>& info) { return info.param.name; });
}
