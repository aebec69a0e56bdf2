// The trace line: silence with the initial flag word, formatting, the line
// prefix and its time stamps, and text that does not fit.
#include "TestTraceFiles.h"
#include "diagnostics/CTraceTimeStamp.h"
#include "diagnostics/Trace.h"
#include "diagnostics/TraceFile.h"
#include "diagnostics/TraceLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace
{
// A clock whose elapsed time the test sets.
class CFakeClock : public ITraceClock
{
public:
    explicit CFakeClock(WORD wHour, WORD wMinute, WORD wSecond, WORD wMilliseconds)
    {
        m_stStart.wHour = wHour;
        m_stStart.wMinute = wMinute;
        m_stStart.wSecond = wSecond;
        m_stStart.wMilliseconds = wMilliseconds;
    }
    // The count of starts lets a test prove how often the local time was read.
    void Start(SYSTEMTIME* pLocalTime) override
    {
        *pLocalTime = m_stStart;
        ++m_nStarts;
    }
    LONGLONG ElapsedMilliseconds() override { return m_llElapsed; }

    SYSTEMTIME m_stStart = {};
    LONGLONG m_llElapsed = 0;
    int m_nStarts = 0;
};

// Collects what OutputDebugStringA sends while it is alive: the platform
// raises the text as a debug-print exception, which a vectored handler sees
// before the platform's own handler takes it.
class CDebugOutputCapture
{
public:
    CDebugOutputCapture()
    {
        // The handler receives no context pointer, so the text has to be static. It is emptied
        // here, and two captures alive at once would share and mix their text.
        s_text.clear();
        m_pvHandler = AddVectoredExceptionHandler(1, &CDebugOutputCapture::Handler);
    }
    ~CDebugOutputCapture() { RemoveVectoredExceptionHandler(m_pvHandler); }
    const std::string& Text() const { return s_text; }

private:
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* pInfo)
    {
        const EXCEPTION_RECORD* pRecord = pInfo->ExceptionRecord;
        if (pRecord->ExceptionCode == DBG_PRINTEXCEPTION_C && pRecord->NumberParameters >= 2)
        {
            size_t cch = static_cast<size_t>(pRecord->ExceptionInformation[0]);
            const char* psz = reinterpret_cast<const char*>(pRecord->ExceptionInformation[1]);
            // The reported length includes the terminator: "abc" arrives as 4 and 3 characters are
            // kept. The test for zero keeps the subtraction from wrapping to a huge size.
            s_text.append(psz, cch > 0 ? cch - 1 : 0);
        }
        // Recognised or not, the exception is passed on, so the capture only listens and a real
        // fault still reaches its usual handler.
        return EXCEPTION_CONTINUE_SEARCH;
    }

    static std::string s_text;
    void* m_pvHandler;
};
std::string CDebugOutputCapture::s_text;

std::string ThreadIdText()
{
    char sz[16];
    // Padded to eight lower-case digits to match the prefix exactly: thread 0x1a4 gives 000001a4.
    std::snprintf(sz, sizeof(sz), "%08x", static_cast<unsigned>(GetCurrentThreadId()));
    return sz;
}

// The tests change global trace state. Holding the guard as a member restores it even when a
// failed ASSERT leaves the test body early.
class TraceLineTest : public testing::Test
{
protected:
    CTraceStateGuard m_state;
};
}

TEST_F(TraceLineTest, InitialFlagWordFormatsAndDeliversNothing)
{
    std::wstring file = TestTraceFiles::NewPath(L"silent.txt");
    ASSERT_EQ(S_OK, SetTraceFileForTesting(file.c_str()));
    g_dwTraceFlags = 0x10;
    CDebugOutputCapture capture;
    // Formatting this argument would fault: nothing may be formatted.
    Trace("%s", reinterpret_cast<const char*>(1));
    Trace("\nCCallback");
    // All output bits but the enable bit: still silent.
    g_dwTraceFlags = 0x10 | TRACE_FILE | TRACE_DEBUGGER | TRACE_TIME;
    Trace("\nstill silent");
    EXPECT_EQ("", capture.Text());
    EXPECT_FALSE(TestTraceFiles::Exists(file));
}

TEST_F(TraceLineTest, DebuggerReceivesTheFormattedLine)
{
    CDebugOutputCapture capture;
    g_dwTraceFlags = TRACE_ENABLE | TRACE_DEBUGGER;
    Trace("GetInputAvailableType (stream = %d, type index = %d)\n", 0, 3);
    // The leading line feed is expected as a carriage return and line feed, while the trailing one
    // of the line before stays bare. The capture joins both calls into one text.
    Trace("\nCTransformPS.ProcessMessages: found message=%s", GetMessageName(0x10));
    EXPECT_EQ("GetInputAvailableType (stream = 0, type index = 3)\n"
              "\r\nCTransformPS.ProcessMessages: found message=WM_CLOSE",
              capture.Text());
}

TEST_F(TraceLineTest, TextWithoutLeadingLineFeedPassesUnchanged)
{
    g_dwTraceFlags = TRACE_ENABLE | TRACE_TIME | TRACE_THREAD | TRACE_HANDLES;
    CFakeClock clock(10, 0, 0, 0);
    CTraceTimeStamp stamp(&clock);
    char szOut[TRACE_TEXT_BYTES];
    const char* pszText = "CCallback";
    // Both sides are plain char pointers, so this compares addresses: the input pointer itself
    // must come back, not a copy in szOut. The flags ask for every prefix part, so only the
    // missing leading line feed can explain the result.
    EXPECT_EQ(pszText, FormatTraceLine(szOut, sizeof(szOut), pszText, stamp));
    const char* pszInner = "CCallback::CheckTransform\n\nend";
    EXPECT_EQ(pszInner, FormatTraceLine(szOut, sizeof(szOut), pszInner, stamp));
    EXPECT_EQ(0, clock.m_nStarts) << "no stamp was taken";
}

TEST_F(TraceLineTest, PrefixHoldsLineBreaksStampHandlesAndThreadInOrder)
{
    CFakeClock clock(9, 5, 7, 42);
    CTraceTimeStamp stamp(&clock);
    char szOut[TRACE_TEXT_BYTES];

    g_dwTraceFlags = TRACE_ENABLE | TRACE_TIME | TRACE_THREAD;
    // A std::string on the left makes this a comparison of text. The fields are padded, 42 ms to
    // 042, and the line feed inside the text is not converted.
    EXPECT_EQ("\r\n\r\n09:05:07.042: " + ThreadIdText() + ": rest\nof it",
              FormatTraceLine(szOut, sizeof(szOut), "\n\nrest\nof it", stamp));

    g_dwTraceFlags = TRACE_ENABLE | TRACE_TIME | TRACE_THREAD | TRACE_HANDLES;
    // 42 + 50 gives the .092 expected below. The step stays under 100 ms, so no empty line gets
    // into the pattern.
    clock.m_llElapsed = 50;
    std::string line = FormatTraceLine(szOut, sizeof(szOut), "\nx", stamp);
    std::regex expected("\r\n09:05:07\\.092: ( *[0-9]+) " + ThreadIdText() + ": x");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, expected)) << line;
    DWORD dwHandles = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &dwHandles));
    // Handles may be opened or closed between the trace line and this later count, hence the
    // tolerance. The captured group keeps its leading spaces, so its length below is the width of
    // the field.
    EXPECT_NEAR(static_cast<double>(dwHandles), std::stod(match[1].str()), 20.0);
    EXPECT_GE(match[1].length(), 4) << "the count is at least four wide";

    g_dwTraceFlags = TRACE_ENABLE | TRACE_HANDLES;
    EXPECT_TRUE(std::regex_match(std::string(FormatTraceLine(szOut, sizeof(szOut), "\ny", stamp)),
                                 std::regex("\r\n +[0-9]+ y")));
    g_dwTraceFlags = TRACE_ENABLE;
    EXPECT_STREQ("\r\nz", FormatTraceLine(szOut, sizeof(szOut), "\nz", stamp));
}

TEST_F(TraceLineTest, PauseOfMoreThan100MillisecondsShowsAsEmptyLine)
{
    struct Step
    {
        LONGLONG llElapsed;
        const char* pszPrefix;
    };
    // Each row is judged against the one before it: the gaps are 100, 150, 100 and 101 ms, and
    // only 150 and 101 exceed the limit. The rows therefore share one stamp object, and reordering
    // them changes the expected prefixes. The added break is a bare line feed.
    const Step steps[] = {
        { 0, "\r\n10:00:00.000: " },     // the first stamped line never gets one
        { 100, "\r\n10:00:00.100: " },   // exactly 100 ms later: none
        { 250, "\r\n\n10:00:00.250: " }, // 150 ms later
        { 350, "\r\n10:00:00.350: " },
        { 451, "\r\n\n10:00:00.451: " }, // 101 ms later
    };
    g_dwTraceFlags = TRACE_ENABLE | TRACE_TIME;
    CFakeClock clock(10, 0, 0, 0);
    CTraceTimeStamp stamp(&clock);
    char szOut[TRACE_TEXT_BYTES];
    for (const Step& step : steps)
    {
        clock.m_llElapsed = step.llElapsed;
        EXPECT_EQ(std::string(step.pszPrefix) + "t", FormatTraceLine(szOut, sizeof(szOut), "\nt", stamp))
            << "elapsed " << step.llElapsed;
    }
    EXPECT_EQ(1, clock.m_nStarts) << "the local time is read once";
}

TEST_F(TraceLineTest, StampAfterMidnightIsSmallerAndGetsNoEmptyLine)
{
    g_dwTraceFlags = TRACE_ENABLE | TRACE_TIME;
    CFakeClock clock(23, 59, 59, 0);
    CTraceTimeStamp stamp(&clock);
    char szOut[TRACE_TEXT_BYTES];
    FormatTraceLine(szOut, sizeof(szOut), "\na", stamp);
    // In milliseconds of the day the first stamp is 86399000. The second is 86400500 less one day,
    // so 500, and the difference is negative instead of more than 100.
    clock.m_llElapsed = 1500;  // 00:00:00.500, far more than 100 ms later
    EXPECT_STREQ("\r\n00:00:00.500: b", FormatTraceLine(szOut, sizeof(szOut), "\nb", stamp));
}

TEST(TraceTimeStampTest, ComposeCarriesAndTakesOneDayOffOnce)
{
    struct Case
    {
        WORD wHour, wMinute, wSecond, wMilliseconds;
        LONGLONG llElapsed;
        LONG lExpected;
    };
    // One day is taken off at most: 23 h + 26 h is 49 h and gives 25 h, not 1 h. In the last row
    // 0x7FFFFFFF ms is 596 h 31 min 23.647 s. Adding 1 h passes the largest LONG, and the result
    // fits again only once the day is off, at 573 h.
    const Case cases[] = {
        { 0, 0, 0, 0, 0, 0 },
        { 12, 34, 56, 789, 0, ((12 * 60 + 34) * 60 + 56) * 1000 + 789 },
        { 10, 59, 59, 999, 1, 11 * 3600000 },                       // every field carries
        { 23, 59, 59, 999, 1, 0 },                                  // midnight
        { 23, 0, 0, 0, 26LL * 3600000, 25 * 3600000 },              // second midnight: day form
        { 1, 0, 0, 0, 0x7FFFFFFF, 573 * 3600000 + 31 * 60000 + 23647 },  // the longest stopwatch reading
    };
    for (const Case& c : cases)
    {
        SYSTEMTIME st = {};
        st.wHour = c.wHour;
        st.wMinute = c.wMinute;
        st.wSecond = c.wSecond;
        st.wMilliseconds = c.wMilliseconds;
        EXPECT_EQ(c.lExpected, CTraceTimeStamp::Compose(st, c.llElapsed)) << c.wHour << ":" << c.llElapsed;
    }
}

TEST_F(TraceLineTest, SecondDayUsesTheDayForm)
{
    g_dwTraceFlags = TRACE_ENABLE | TRACE_TIME;
    CFakeClock clock(23, 0, 0, 0);
    CTraceTimeStamp stamp(&clock);
    char szOut[TRACE_TEXT_BYTES];
    FormatTraceLine(szOut, sizeof(szOut), "\na", stamp);
    // 23 h plus 26 h and 61001 ms is 49:01:01.001. Less one day that is 25:01:01.001, shown as +1d
    // 01:01:01.001. It is still larger than the first stamp, by over two hours, so the empty line
    // appears here, unlike just after the first midnight.
    clock.m_llElapsed = 26LL * 3600000 + 61001;
    EXPECT_STREQ("\r\n\n+1d 01:01:01.001: b", FormatTraceLine(szOut, sizeof(szOut), "\nb", stamp));
}

TEST(FormatTextTest, CountsOrCutsAndAlwaysTerminates)
{
    struct Case
    {
        size_t size;
        int nExpected;
        const char* pszExpected;
    };
    const Case cases[] = {
        { 16, 5, "hello" },
        { 6, 5, "hello" },  // just fits with its terminator
        { 5, -1, "hell" },  // cut
        { 1, -1, "" },
    };
    for (const Case& c : cases)
    {
        char szBuffer[32];
        // The filler leaves no zero byte in the buffer, so a terminator found later was written by
        // the call, and the byte just behind the given size reveals an overrun.
        std::memset(szBuffer, 'X', sizeof(szBuffer));
        EXPECT_EQ(c.nExpected, FormatText(szBuffer, c.size, "%s", "hello")) << c.size;
        EXPECT_STREQ(c.pszExpected, szBuffer);
        EXPECT_EQ('X', szBuffer[c.size]) << "nothing written behind the buffer";
    }
    // A null buffer or a size of zero gives -1 and touches nothing, so "abc" survives. A null
    // format also gives -1 but empties the buffer.
    char sz[4] = "abc";
    EXPECT_EQ(-1, FormatText(nullptr, 10, "%d", 1));
    EXPECT_EQ(-1, FormatText(sz, 0, "%d", 1));
    EXPECT_STREQ("abc", sz);
    EXPECT_EQ(-1, FormatText(sz, sizeof(sz), nullptr));
    EXPECT_STREQ("", sz);
}

// Text beyond the fixed buffers is cut; nothing is written past them.
TEST_F(TraceLineTest, OversizedTextIsCutInsideItsBuffers)
{
    CFakeClock clock(8, 0, 0, 0);
    // The clock stands still throughout this test, so no pause adds a line feed and upsets the
    // byte counts below.
    CTraceTimeStamp stamp(&clock);
    g_dwTraceFlags = TRACE_ENABLE | TRACE_TIME | TRACE_THREAD;

    // Prefix and text together longer than the line: cut to the line, terminated.
    std::string text = "\n" + std::string(3000, 'a');
    // The 64 extra bytes are outside the size passed on and must keep their filler.
    std::vector<char> out(TRACE_TEXT_BYTES + 64, 'X');
    std::string line = FormatTraceLine(out.data(), TRACE_TEXT_BYTES, text.c_str(), stamp);
    EXPECT_EQ(TRACE_TEXT_BYTES - 1, line.size());
    // 17 characters are compared: 2 for the line break, 14 for the stamp with its colon and space,
    // and the first digit of the thread id.
    EXPECT_EQ(0, line.compare(0, 17, "\r\n08:00:00.000: " + ThreadIdText().substr(0, 1)));
    for (size_t i = TRACE_TEXT_BYTES; i < out.size(); ++i) ASSERT_EQ('X', out[i]) << i;

    // 24 initial line feeds fill the prefix; later pieces that do not fit
    // whole are left out, and so are the line feeds beyond 24.
    for (size_t cLineFeeds : { size_t(24), size_t(25), size_t(40) })
    {
        std::string feeds(cLineFeeds, '\n');
        std::string expected;
        // Each line feed grows to two bytes, so 24 of them take 48 and leave no room for the
        // stamp. The text after them must still arrive, the same for all three counts.
        for (int i = 0; i < 24; ++i) expected += "\r\n";
        EXPECT_EQ(expected + "tail", FormatTraceLine(out.data(), TRACE_TEXT_BYTES, (feeds + "tail").c_str(), stamp))
            << cLineFeeds;
    }
    // After 17 line feeds (34 bytes) the stamp still fits whole (48 bytes);
    // the thread id would not, and is left out whole.
    std::string seventeen(17, '\n');
    std::string expected;
    for (int i = 0; i < 17; ++i) expected += "\r\n";
    EXPECT_EQ(expected + "08:00:00.000: tail",
              FormatTraceLine(out.data(), TRACE_TEXT_BYTES, (seventeen + "tail").c_str(), stamp));
}

TEST_F(TraceLineTest, OversizedMessageReachesTheDebuggerCut)
{
    CDebugOutputCapture capture;
    g_dwTraceFlags = TRACE_ENABLE | TRACE_DEBUGGER;
    std::string message(5000, 'm');
    // The two arguments make 10000 characters. Without a leading line feed no prefix takes up
    // room, so the expected output is message text alone, one byte short of the buffer for the
    // terminator.
    Trace("%s%s", message.c_str(), message.c_str());
    EXPECT_EQ(std::string(TRACE_TEXT_BYTES - 1, 'm'), capture.Text());
}
