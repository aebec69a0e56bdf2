// The trace-file logger: line breaks, the byte-order mark, the directory
// redirect, files held by others, the timer, and releases under a held lock.
#include "TestTraceFiles.h"
#include "diagnostics/CTraceLog.h"
#include "diagnostics/Trace.h"
#include "diagnostics/TraceFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const std::string BOM = "\xEF\xBB\xBF";

void WriteText(CTraceLog& log, const char* psz)
{
    log.WriteToFile(reinterpret_cast<const BYTE*>(psz), static_cast<LONG>(std::strlen(psz)));
}

// Opens the file for writing without sharing, as another process that keeps
// the trace file open does.
HANDLE OpenExclusive(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

DWORD WINAPI CloseAfter100Milliseconds(LPVOID pvHandle)
{
    Sleep(100);
    CloseHandle(static_cast<HANDLE>(pvHandle));
    return 0;
}

bool WaitUntil(bool (*pfnDone)(void*), void* pv, DWORD dwMilliseconds)
{
    DWORD dwStart = GetTickCount();
    while (!pfnDone(pv))
    {
        if (GetTickCount() - dwStart > dwMilliseconds) return false;
        Sleep(10);
    }
    return true;
}

// A logger of its own, one reference, writing to a fresh file.
class TraceLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_file = TestTraceFiles::NewPath(L"log.txt");
        ASSERT_EQ(S_OK, SetTraceFileForTesting(m_file.c_str()));
        m_pLog = CTraceLog::Create();
        ASSERT_NE(nullptr, m_pLog);
        m_pLog->AddRef();
    }
    void TearDown() override
    {
        if (m_pLog) m_pLog->ReleaseRef();
    }
    // The last release writes what is pending and stops the timer.
    void Release()
    {
        EXPECT_EQ(0, m_pLog->ReleaseRef());
        m_pLog = nullptr;
    }

    CTraceStateGuard m_state;
    std::wstring m_file;
    CTraceLog* m_pLog = nullptr;
};
}

TEST_F(TraceLogTest, EveryLineBreakBecomesOneCrLf)
{
    m_pLog->Append("lf\nword");
    m_pLog->Append("|cr\rword");
    m_pLog->Append("|crlf\r\nword");
    m_pLog->Append("|cr cr lf\r\r\n|lf cr\n\r|end\n");
    m_pLog->Append("tail without break");
    Release();
    EXPECT_EQ(BOM + "lf\r\nword|cr\r\nword|crlf\r\nword|cr cr lf\r\n\r\n|lf cr\r\n\r\n|end\r\ntail without break",
              TestTraceFiles::ReadAll(m_file));
}

TEST_F(TraceLogTest, ByteOrderMarkOnlyOnAnEmptyFile)
{
    WriteText(*m_pLog, "one ");
    WriteText(*m_pLog, "two");
    EXPECT_EQ(BOM + "one two", TestTraceFiles::ReadAll(m_file));

    std::wstring existing = TestTraceFiles::NewPath(L"existing.txt");
    ASSERT_TRUE(TestTraceFiles::WriteAll(existing, "earlier"));
    ASSERT_EQ(S_OK, SetTraceFileForTesting(existing.c_str()));
    WriteText(*m_pLog, " later");
    EXPECT_EQ("earlier later", TestTraceFiles::ReadAll(existing));

    std::wstring empty = TestTraceFiles::NewPath(L"empty.txt");
    ASSERT_TRUE(TestTraceFiles::WriteAll(empty, ""));
    ASSERT_EQ(S_OK, SetTraceFileForTesting(empty.c_str()));
    WriteText(*m_pLog, "first");
    EXPECT_EQ(BOM + "first", TestTraceFiles::ReadAll(empty));
}

// Opening a directory for writing is what gives ERROR_ACCESS_DENIED under
// Wine; the product's own name, c:\MorvaneTrace.txt, is used here.
TEST_F(TraceLogTest, AccessDeniedOnADirectoryRedirectsIntoIt)
{
    const std::wstring name = L"c:\\MorvaneTrace.txt";
    const std::wstring redirected = name + L"\\MorvaneTrace.txt";
    ASSERT_FALSE(TestTraceFiles::Exists(name)) << "the prefix is fresh";
    ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr));
    ASSERT_EQ(S_OK, SetTraceFileForTesting(name.c_str()));
    HANDLE hFile = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, hFile);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

    WriteText(*m_pLog, "first batch");
    EXPECT_EQ(redirected, std::wstring(g_wszTraceFile));
    EXPECT_FALSE(m_pLog->RedirectAllowed());
    WriteText(*m_pLog, ", second batch");
    EXPECT_EQ(BOM + "first batch, second batch", TestTraceFiles::ReadAll(redirected));

    DeleteFileW(redirected.c_str());
    RemoveDirectoryW(name.c_str());
}

// No redirect for other failures: a name below a file is not found, and a
// name that does not fit once redirected stays as it is.
TEST_F(TraceLogTest, OtherOpenFailuresDropTheBatchWithoutRedirect)
{
    std::wstring file = TestTraceFiles::NewPath(L"plain.txt");
    ASSERT_TRUE(TestTraceFiles::WriteAll(file, "x"));
    std::wstring below = file + L"\\trace.txt";
    ASSERT_EQ(S_OK, SetTraceFileForTesting(below.c_str()));
    WriteText(*m_pLog, "lost");
    EXPECT_EQ(below, std::wstring(g_wszTraceFile));
    EXPECT_TRUE(m_pLog->RedirectAllowed());
    EXPECT_EQ("x", TestTraceFiles::ReadAll(file));

    std::wstring longName = TestTraceFiles::NewPath(L"");
    longName += std::wstring(259 - longName.size() - 4, L'd') + L".txt";
    ASSERT_EQ(259u, longName.size());
    ASSERT_TRUE(CreateDirectoryW(longName.c_str(), nullptr));
    ASSERT_EQ(S_OK, SetTraceFileForTesting(longName.c_str()));
    WriteText(*m_pLog, "lost too");
    EXPECT_EQ(longName, std::wstring(g_wszTraceFile));
    EXPECT_TRUE(m_pLog->RedirectAllowed());
}

TEST_F(TraceLogTest, BatchIsLostWhileAnotherHolderKeepsTheFileOpenPastOneSecond)
{
    HANDLE hHolder = OpenExclusive(m_file);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHolder);
    WriteText(*m_pLog, "lost batch");
    CloseHandle(hHolder);
    WriteText(*m_pLog, "later batch");
    EXPECT_EQ(BOM + "later batch", TestTraceFiles::ReadAll(m_file));
}

TEST_F(TraceLogTest, ShortSharingViolationIsWaitedOut)
{
    HANDLE hHolder = OpenExclusive(m_file);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHolder);
    // The holder lets go after 100 ms, well inside the writer's second.
    HANDLE hThread = CreateThread(nullptr, 0, &CloseAfter100Milliseconds, hHolder, 0, nullptr);
    ASSERT_NE(nullptr, hThread);
    WriteText(*m_pLog, "waited");
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    EXPECT_EQ(BOM + "waited", TestTraceFiles::ReadAll(m_file));
}

TEST_F(TraceLogTest, TimerWritesPendingText)
{
    m_pLog->Append("by the timer\n");
    EXPECT_EQ(CTraceLog::ModuleIdentity(), m_pLog->TimerOwner());
    EXPECT_NE(nullptr, m_pLog->Timer());
    // The timer is due every 500 ms; allow it plenty.
    ASSERT_TRUE(WaitUntil([](void* pv) { return TestTraceFiles::ReadAll(*static_cast<std::wstring*>(pv)).size() > 0; },
                          &m_file, 5000));
    EXPECT_EQ(BOM + "by the timer\r\n", TestTraceFiles::ReadAll(m_file));
    EXPECT_EQ(0, m_pLog->PendingSize());
}

TEST_F(TraceLogTest, ReleaseWritesPendingTextAndStopsThisModulesTimer)
{
    m_pLog->AddRef();  // another module still attached
    m_pLog->Append("pending");
    EXPECT_EQ(1, m_pLog->ReleaseRef());
    EXPECT_EQ(BOM + "pending", TestTraceFiles::ReadAll(m_file));
    EXPECT_EQ(nullptr, m_pLog->Timer());
    EXPECT_EQ(nullptr, m_pLog->TimerOwner());
    // The next Append finds no timer and starts one of its own.
    m_pLog->Append(" again");
    EXPECT_NE(nullptr, m_pLog->Timer());
    Release();
    EXPECT_EQ(BOM + "pending again", TestTraceFiles::ReadAll(m_file));
}

namespace
{
// Another thread takes the logger's lock and keeps it until told to let go.
class CLockHolder
{
public:
    explicit CLockHolder(CTraceLog* pLog) : m_pLog(pLog)
    {
        m_hHeld = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hLetGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hThread = CreateThread(nullptr, 0, &CLockHolder::Run, this, 0, nullptr);
        WaitForSingleObject(m_hHeld, INFINITE);
    }
    ~CLockHolder()
    {
        LetGo();
        CloseHandle(m_hThread);
        CloseHandle(m_hLetGo);
        CloseHandle(m_hHeld);
    }
    void LetGo()
    {
        SetEvent(m_hLetGo);
        WaitForSingleObject(m_hThread, INFINITE);
    }
    DWORD ThreadId() const { return GetThreadId(m_hThread); }
    // What the holder saw of the logger just before it let go.
    DWORD m_dwOwnerSeen = 0;

private:
    static DWORD WINAPI Run(LPVOID pv)
    {
        CLockHolder* pThis = static_cast<CLockHolder*>(pv);
        pThis->m_pLog->Lock().Lock();
        SetEvent(pThis->m_hHeld);
        WaitForSingleObject(pThis->m_hLetGo, INFINITE);
        pThis->m_dwOwnerSeen = pThis->m_pLog->Lock().OwnerThreadId();
        pThis->m_pLog->Lock().Unlock();
        return 0;
    }

    CTraceLog* m_pLog;
    HANDLE m_hHeld;
    HANDLE m_hLetGo;
    HANDLE m_hThread;
};
}

// A last release that cannot take the lock within its second leaves the
// logger alone: it stays allocated for the holder, and is leaked.
TEST_F(TraceLogTest, LastReleaseNeverFreesALoggerWhoseLockIsHeld)
{
    m_pLog->Append("kept");
    CTraceLog* pLog = m_pLog;
    m_pLog = nullptr;
    CLockHolder holder(pLog);
    EXPECT_EQ(0, pLog->ReleaseRef());
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, pLog)) << "the logger is still allocated";
    holder.LetGo();
    EXPECT_EQ(holder.ThreadId(), holder.m_dwOwnerSeen) << "the holder still had an intact lock";
    EXPECT_EQ(nullptr, pLog->Timer()) << "this module's timer was stopped all the same";
    EXPECT_EQ("", TestTraceFiles::ReadAll(m_file)) << "the pending text could not be taken";
}

// A release that is not the last gives up the pending buffer it could not
// take; the logger goes on working for the other modules.
TEST_F(TraceLogTest, ReleaseUnderAHeldLockLeavesAWorkingLogger)
{
    m_pLog->AddRef();
    m_pLog->Append("given up");
    {
        CLockHolder holder(m_pLog);
        EXPECT_EQ(1, m_pLog->ReleaseRef());
    }
    EXPECT_EQ(0, m_pLog->PendingSize());
    m_pLog->Append("still logging");
    Release();
    EXPECT_EQ(BOM + "still logging", TestTraceFiles::ReadAll(m_file));
}
