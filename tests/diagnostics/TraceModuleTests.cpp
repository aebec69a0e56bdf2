// Modules of one process share one logger; unloading a module and ending the
// process never hang.
#include "TestTraceFiles.h"
#include "TraceModuleApi.h"
#include "diagnostics/CTraceLog.h"
#include "diagnostics/CTraceLogLink.h"
#include "diagnostics/Trace.h"
#include "diagnostics/TraceFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const std::string BOM = "\xEF\xBB\xBF";
const DWORD NO_HANG_MS = 15000;

template <typename Fn> Fn Export(HMODULE hModule, const char* pszName)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName)));
}

// One of the test DLLs, each with its own copy of the trace code.
class CTraceModule
{
public:
    explicit CTraceModule(const wchar_t* pwszName)
    {
        m_hModule = LoadLibraryW(pwszName);
        if (!m_hModule) return;
        SetFlags = Export<TraceModuleSetFlagsFn>(m_hModule, "TraceModule_SetFlags");
        SetFile = Export<TraceModuleSetFileFn>(m_hModule, "TraceModule_SetFile");
        Trace = Export<TraceModuleTraceFn>(m_hModule, "TraceModule_Trace");
        m_pfnLogger = Export<TraceModuleLoggerFn>(m_hModule, "TraceModule_Logger");
        m_pfnIdentity = Export<TraceModuleIdentityFn>(m_hModule, "TraceModule_Identity");
        m_pfnModuleLocks = Export<TraceModuleModuleLocksFn>(m_hModule, "TraceModule_ModuleLocks");
    }
    ~CTraceModule() { Unload(); }
    CTraceModule(const CTraceModule&) = delete;
    CTraceModule& operator=(const CTraceModule&) = delete;

    bool Loaded() const
    {
        return m_hModule && SetFlags && SetFile && Trace && m_pfnLogger && m_pfnIdentity && m_pfnModuleLocks;
    }
    CTraceLog* Logger() const { return static_cast<CTraceLog*>(m_pfnLogger()); }
    const void* Identity() const { return m_pfnIdentity(); }
    LONG ModuleLocks() const { return m_pfnModuleLocks(); }

    // FreeLibrary on another thread; false when it has not returned in time.
    bool Unload()
    {
        if (!m_hModule) return true;
        HANDLE hThread = CreateThread(nullptr, 0, &CTraceModule::FreeOnThread, m_hModule, 0, nullptr);
        if (!hThread) return false;
        m_hModule = nullptr;
        bool bDone = WaitForSingleObject(hThread, NO_HANG_MS) == WAIT_OBJECT_0;
        CloseHandle(hThread);
        return bDone;
    }

    void Start(const std::wstring& file)
    {
        SetFile(file.c_str());
        SetFlags(TRACE_ENABLE | TRACE_FILE);
    }

    TraceModuleSetFlagsFn SetFlags = nullptr;
    TraceModuleSetFileFn SetFile = nullptr;
    TraceModuleTraceFn Trace = nullptr;

private:
    static DWORD WINAPI FreeOnThread(LPVOID pv) { return FreeLibrary(static_cast<HMODULE>(pv)) ? 0 : 1; }

    HMODULE m_hModule = nullptr;
    TraceModuleLoggerFn m_pfnLogger = nullptr;
    TraceModuleIdentityFn m_pfnIdentity = nullptr;
    TraceModuleModuleLocksFn m_pfnModuleLocks = nullptr;
};

// Watches the shared slot of a trace file from outside; holding the section
// open keeps it alive after the modules have closed theirs.
class CSlotWatch
{
public:
    explicit CSlotWatch(const std::wstring& file)
    {
        CTraceStateGuard state;
        SetTraceFileForTesting(file.c_str());
        char szName[600];
        if (FAILED(CTraceLogLink::BuildSectionName(szName, sizeof(szName)))) return;
        m_hSection = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TraceLogSlot), szName);
        if (m_hSection)
            m_pSlot = static_cast<TraceLogSlot*>(MapViewOfFile(m_hSection, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    }
    ~CSlotWatch()
    {
        if (m_pSlot) UnmapViewOfFile(m_pSlot);
        if (m_hSection) CloseHandle(m_hSection);
    }
    CSlotWatch(const CSlotWatch&) = delete;
    CSlotWatch& operator=(const CSlotWatch&) = delete;

    const TraceLogSlot* Slot() const { return m_pSlot; }

private:
    HANDLE m_hSection = nullptr;
    TraceLogSlot* m_pSlot = nullptr;
};

bool WaitUntilBusy(CTraceLog* pLog)
{
    for (int i = 0; i < 500 && pLog->BusyCount() == 0; ++i) Sleep(10);
    return pLog->BusyCount() > 0;
}
}

TEST(TraceModuleTest, SectionNameCarriesProcessTagAndFileWithSlashes)
{
    CTraceStateGuard state;
    ASSERT_EQ(S_OK, SetTraceFileForTesting(L"c:\\MorvaneTrace.txt"));
    char szName[600];
    ASSERT_EQ(S_OK, CTraceLogLink::BuildSectionName(szName, sizeof(szName)));
    char szExpected[64];
    std::snprintf(szExpected, sizeof(szExpected), "%08X.322.c:/MorvaneTrace.txt",
                  static_cast<unsigned>(GetCurrentProcessId()));
    EXPECT_STREQ(szExpected, szName);
    EXPECT_EQ(E_OUTOFMEMORY, CTraceLogLink::BuildSectionName(szName, 10));
}

TEST(TraceModuleTest, TwoModulesShareOneLoggerAndOneTimer)
{
    std::wstring file = TestTraceFiles::NewPath(L"shared.txt");
    CSlotWatch watch(file);
    ASSERT_NE(nullptr, watch.Slot());
    CTraceModule a(L"trace_module_a.dll");
    CTraceModule b(L"trace_module_b.dll");
    ASSERT_TRUE(a.Loaded() && b.Loaded());
    ASSERT_NE(a.Identity(), b.Identity()) << "two copies of the trace code";
    a.Start(file);
    b.Start(file);

    a.Trace("from a;");
    b.Trace("from b;");
    CTraceLog* pLog = a.Logger();
    ASSERT_NE(nullptr, pLog);
    EXPECT_EQ(pLog, b.Logger());
    EXPECT_EQ(pLog, watch.Slot()->pLog);
    EXPECT_EQ(2, pLog->RefCount());
    EXPECT_EQ(a.Identity(), pLog->TimerOwner()) << "the first Append made the one timer";
    HANDLE hTimer = pLog->Timer();
    b.Trace("more from b;");
    EXPECT_EQ(hTimer, pLog->Timer());

    // The owner leaves first: its text is written, its timer stopped, and
    // the next Append of the other module starts a timer of its own.
    ASSERT_TRUE(a.Unload());
    EXPECT_EQ(BOM + "from a;from b;more from b;", TestTraceFiles::ReadAll(file));
    EXPECT_EQ(pLog, watch.Slot()->pLog);
    EXPECT_EQ(1, pLog->RefCount());
    EXPECT_EQ(nullptr, pLog->Timer());
    b.Trace("b alone");
    EXPECT_EQ(b.Identity(), pLog->TimerOwner());

    // The last module frees the logger and empties the slot.
    ASSERT_TRUE(b.Unload());
    EXPECT_EQ(nullptr, watch.Slot()->pLog);
    EXPECT_EQ(0, watch.Slot()->lSpin);
    EXPECT_EQ(BOM + "from a;from b;more from b;b alone", TestTraceFiles::ReadAll(file));
}

// The timer's callback is code of the module that made the timer: that
// module, and only that one, must not be unloadable while the timer runs.
TEST(TraceModuleTest, TimerHoldsTheModuleThatMadeIt)
{
    std::wstring file = TestTraceFiles::NewPath(L"held.txt");
    CTraceModule a(L"trace_module_a.dll");
    CTraceModule b(L"trace_module_b.dll");
    ASSERT_TRUE(a.Loaded() && b.Loaded());
    EXPECT_EQ(0, a.ModuleLocks());
    a.Start(file);
    b.Start(file);
    a.Trace("a;");
    b.Trace("b;");
    EXPECT_EQ(1, a.ModuleLocks()) << "the timer's owner";
    EXPECT_EQ(0, b.ModuleLocks());

    ASSERT_TRUE(a.Unload());
    b.Trace("b alone");
    EXPECT_EQ(1, b.ModuleLocks()) << "the new timer is b's";
    ASSERT_TRUE(b.Unload());
}

// FreeLibrary while the timer's callback is running: it retries a file that
// another holder keeps open, and the unload waits for it, under the loader lock.
TEST(TraceModuleTest, FreeLibraryWhileTheTimerRunsReturns)
{
    std::wstring file = TestTraceFiles::NewPath(L"busy.txt");
    CTraceModule a(L"trace_module_a.dll");
    ASSERT_TRUE(a.Loaded());
    a.Start(file);
    a.Trace("written at unload");
    HANDLE hHolder = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHolder);
    ASSERT_TRUE(WaitUntilBusy(a.Logger())) << "the callback is at work";
    EXPECT_TRUE(a.Unload());
    CloseHandle(hHolder);
}

TEST(TraceModuleTest, FreeLibraryWritesPendingTextAndStopsTheTimer)
{
    std::wstring file = TestTraceFiles::NewPath(L"pending.txt");
    for (int i = 0; i < 3; ++i)
    {
        // Unload right away, and once the timer has had its turns.
        CTraceModule a(L"trace_module_a.dll");
        ASSERT_TRUE(a.Loaded());
        a.Start(file);
        a.Trace("line\n");
        if (i == 1) Sleep(700);
        ASSERT_TRUE(a.Unload());
    }
    EXPECT_EQ(BOM + "line\r\nline\r\nline\r\n", TestTraceFiles::ReadAll(file));
}

// The process ends (ExitProcess, the DLL still loaded) with tracing to the
// file on: its teardown runs after the other threads - the timer's too - are
// gone, and must neither wait for them nor lose text it can still write.
TEST(TraceModuleTest, ProcessExitWithTracingOnEnds)
{
    struct Case
    {
        const char* pszMode;
        bool bHoldFile;
        const char* pszExpected;  // null: nothing is expected in the file
    };
    const Case cases[] = {
        { "pending", false, "text of the exiting process" },  // written by the teardown
        { "idle", false, "text of the exiting process" },     // written by the timer before
        { "busy", true, nullptr },                            // the timer's callback dies mid-retry
        { "locked", false, nullptr },                         // a dead thread holds the logger's lock
    };
    std::wstring child = TestTraceFiles::ProgramFolder() + L"\\trace_exit_child.exe";
    for (const Case& c : cases)
    {
        std::wstring file = TestTraceFiles::NewPath(L"exit.txt");
        HANDLE hHolder = INVALID_HANDLE_VALUE;
        if (c.bHoldFile)
            hHolder = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        std::wstring commandLine = L"\"" + child + L"\" " + std::wstring(c.pszMode, c.pszMode + std::strlen(c.pszMode)) +
                                   L" \"" + file + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(child.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   TestTraceFiles::ProgramFolder().c_str(), &si, &pi))
            << c.pszMode;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, NO_HANG_MS)) << c.pszMode;
        DWORD dwExitCode = 1;
        GetExitCodeProcess(pi.hProcess, &dwExitCode);
        EXPECT_EQ(0u, dwExitCode) << c.pszMode;
        if (dwExitCode == STILL_ACTIVE) TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (hHolder != INVALID_HANDLE_VALUE) CloseHandle(hHolder);
        if (c.pszExpected) { EXPECT_EQ(BOM + c.pszExpected, TestTraceFiles::ReadAll(file)) << c.pszMode; }
    }
}
