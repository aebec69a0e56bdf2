// dispatch: members of the automation interface called through IDispatch::Invoke
// against the same member called through the vtable and through the
// platform's ITypeInfo::Invoke alone, and the name cache against the type
// information's own GetIDsOfNames. The type library is
// registered from the DLL next to the program into a private classes root of
// this process for the run.
#include "Benchmark.h"
#include "Module.h"

#include "com/Registry.h"
#include "transform/CMFTCallback.h"

#include <cstdio>
#include <functional>
#include <vector>

namespace
{
const int kBatches = 41;
const int kCallsPerBatch = 2000;

// Nanoseconds per call: the median over batches.
double NanosecondsPerCall(const std::function<void()>& call)
{
    // Three batches, -3 to -1, run untimed to warm the caches, then 41 are kept: 88,000 calls in
    // all, 82,000 of them counted. The std::function call is part of every figure, the same for
    // each way of calling.
    std::vector<double> batches;
    for (int batch = -3; batch < kBatches; ++batch)
    {
        const double start = NowMicroseconds();
        for (int i = 0; i < kCallsPerBatch; ++i) call();
        const double elapsed = NowMicroseconds() - start;
        // Microseconds become nanoseconds per call: a batch of 100 us gives 100 * 1000 / 2000 = 50
        // ns.
        if (batch >= 0) batches.push_back(elapsed * 1000.0 / kCallsPerBatch);
    }
    return Median(batches);
}

// HKEY_CLASSES_ROOT of this process redirected to an empty key of the user's
// while the benchmark runs, so the machine's registration stays untouched.
class BenchClassesRoot
{
public:
    // The process id in the path keeps two runs at once from sharing a key. If the key can't be
    // made or the redirection fails, m_hKey ends up null, which is what IsActive reports.
    BenchClassesRoot()
    {
        std::snprintf(m_path, sizeof(m_path), "Software\\QxFVCallbackBench\\%lu", GetCurrentProcessId());
        if (RegCreateKeyExA(HKEY_CURRENT_USER, m_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_hKey, nullptr)
            != ERROR_SUCCESS)
            m_hKey = nullptr;
        if (m_hKey && RegOverridePredefKey(HKEY_CLASSES_ROOT, m_hKey) != ERROR_SUCCESS) Close();
    }
    ~BenchClassesRoot()
    {
        if (!m_hKey) return;
        // The redirection ends before the key is closed and deleted, so HKEY_CLASSES_ROOT never
        // refers to a key that is gone.
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        Close();
        RegDeleteTreeA(HKEY_CURRENT_USER, m_path);
    }
    bool IsActive() const { return m_hKey != nullptr; }

private:
    // Clearing the handle also makes IsActive false and turns the destructor into a no-op.
    void Close()
    {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }

    char m_path[80] = {};
    HKEY m_hKey = nullptr;
};

HRESULT RegisterTypeLibraryNextToProgram()
{
    WCHAR wszPath[MAX_PATH];
    const DWORD cch = GetModuleFileNameW(nullptr, wszPath, MAX_PATH);
    // A return of MAX_PATH means the path was cut short, so it counts as a failure like 0.
    if (cch == 0 || cch >= MAX_PATH) return E_FAIL;
    WCHAR* pSlash = wcsrchr(wszPath, L'\\');
    // 18 is the backslash, the 16 characters of the DLL's name and the terminator. A backslash at
    // index 241 is the last accepted; the terminator then lands at 258, within the 260 of
    // MAX_PATH.
    if (!pSlash || (pSlash - wszPath) + 18 >= MAX_PATH) return E_FAIL;
    wcscpy(pSlash + 1, L"QxFVCallback.dll");
    return RegisterTypeLibFromPath(wszPath, FALSE);
}

// pResult must already be an initialised VARIANT, because its old value is cleared before each
// call. That clearing is timed too, here and in TypeInfoGet alike, so the two columns stay
// comparable.
HRESULT InvokeGet(IDispatch* pDispatch, DISPID dispId, VARIANT* pResult)
{
    DISPPARAMS noArgs = {};
    VariantClear(pResult);
    return pDispatch->Invoke(dispId, IID_NULL, 0, DISPATCH_PROPERTYGET, &noArgs, pResult, nullptr, nullptr);
}

HRESULT TypeInfoGet(ITypeInfo* pTypeInfo, IDispatch* pObject, DISPID dispId, VARIANT* pResult)
{
    DISPPARAMS noArgs = {};
    VariantClear(pResult);
    return pTypeInfo->Invoke(pObject, dispId, DISPATCH_PROPERTYGET, &noArgs, pResult, nullptr, nullptr);
}

void PrintRow(const char* pszName, double nsVtable, double nsDispatch, double nsTypeInfo)
{
    std::printf("%-24s %12.1f %12.1f %16.1f %8.1f\n", pszName, nsVtable, nsDispatch, nsTypeInfo,
                nsDispatch / nsVtable);
}

void RunDispatch()
{
    // Declared before the interface pointers and so destroyed after them: the redirection outlasts
    // every object used in the run. It also has to be in place before the type library is
    // registered.
    BenchClassesRoot classes;
    if (!classes.IsActive() || FAILED(RegisterTypeLibraryNextToProgram()))
    {
        std::printf("the type library could not be registered for the run\n");
        return;
    }

    ComPtr<IQxFVCallback> pAutomation;
    if (FAILED(CMFTCallback::CreateInstance(nullptr, IID_IQxFVCallback, reinterpret_cast<void**>(pAutomation.put()))))
        return;
    IDispatch* pDispatch = pAutomation.Get();
    VARIANT result;
    VariantInit(&result);
    // One trial get before any timing, since the timed lambdas ignore their HRESULTs and a failing
    // Invoke would otherwise be reported as a fast one.
    if (FAILED(InvokeGet(pDispatch, 6, &result)))
    {
        std::printf("IDispatch::Invoke failed\n");
        return;
    }

    ComPtr<ITypeInfo> pTypeInfo;
    if (FAILED(pDispatch->GetTypeInfo(0, 0, pTypeInfo.put()))) return;

    std::printf("property get, ns per call (median of %d batches of %d calls)\n", kBatches, kCallsPerBatch);
    std::printf("%-24s %12s %12s %16s %8s\n", "member", "vtable ns", "Invoke ns", "ITypeInfo ns", "Invoke/vtable");
    VARIANT_BOOL bSameThread = VARIANT_FALSE;
    LONG frames = 0;
    // The dispatch id has to name the same member as the vtable call, 6 here and 5 in the next
    // row, or the ratio compares different work. C++ leaves the order of the three measurements
    // open; each warms up for itself, so none relies on another having run.
    PrintRow("CallInSameThread",
             NanosecondsPerCall([&] { pAutomation->get_CallInSameThread(&bSameThread); }),
             NanosecondsPerCall([&] { InvokeGet(pDispatch, 6, &result); }),
             NanosecondsPerCall([&] { TypeInfoGet(pTypeInfo.Get(), pDispatch, 6, &result); }));
    PrintRow("CurrentFramePosition",
             NanosecondsPerCall([&] { pAutomation->get_CurrentFramePosition(&frames); }),
             NanosecondsPerCall([&] { InvokeGet(pDispatch, 5, &result); }),
             NanosecondsPerCall([&] { TypeInfoGet(pTypeInfo.Get(), pDispatch, 5, &result); }));
    // The casts are there because GetIDsOfNames takes non-const strings. Automation names ignore
    // case, so both spellings ask for the same member.
    LPOLESTR exact[] = { const_cast<LPOLESTR>(L"CurrentFramePosition") };
    LPOLESTR otherCase[] = { const_cast<LPOLESTR>(L"currentframeposition") };
    DISPID dispId = 0;
    std::printf("\nname lookup of CurrentFramePosition, ns per call\n");
    std::printf("%-44s %12.1f\n", "GetIDsOfNames, exact name (the name cache)",
                NanosecondsPerCall([&] { pDispatch->GetIDsOfNames(IID_NULL, exact, 1, 0, &dispId); }));
    std::printf("%-44s %12.1f\n", "GetIDsOfNames, other case (type information)",
                NanosecondsPerCall([&] { pDispatch->GetIDsOfNames(IID_NULL, otherCase, 1, 0, &dispId); }));
    std::printf("%-44s %12.1f\n", "ITypeInfo::GetIDsOfNames, exact name",
                NanosecondsPerCall([&] { pTypeInfo->GetIDsOfNames(exact, 1, &dispId); }));
    VariantClear(&result);
    // Must come before the return, while classes still redirects HKEY_CLASSES_ROOT.
    UnRegisterTypeLib(LIBID_QxFVCallbackLib, 1, 0, 0, SYS_WIN32);
}

BenchmarkRegistrar g_dispatch("dispatch", &RunDispatch);
}
