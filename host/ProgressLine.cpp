/*
 * Rewrites a single stderr line in place, with a carriage return and no line feed. Start sets the
 * clock, Update prints when enough time has passed, and Finish erases the line if one was printed.
 */
#include "ProgressLine.h"

namespace
{
const DWORD kQuietMs = 1000;    // short runs show nothing
const DWORD kEveryMs = 200;     // at most five updates a second
}

void CProgressLine::Start(UINT32 totalFrames, bool bShow)
{
    m_bShow = bShow;
    m_bShown = false;
    m_total = totalFrames;
    m_startTick = m_lastTick = GetTickCount();
}

void CProgressLine::Update(UINT32 framesDone)
{
    if (!m_bShow) return;
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps round to 0 during a run.
    if (now - m_startTick < kQuietMs || now - m_lastTick < kEveryMs) return;
    m_lastTick = now;
    std::string line = Format(framesDone, m_total, static_cast<double>(now - m_startTick) / 1000.0);
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    m_bShown = true;
}

void CProgressLine::Finish()
{
    if (!m_bShown) return;
    // Blanks the line so that the summary starts on a clean one.
    std::fprintf(stderr, "\r%60s\r", "");
    std::fflush(stderr);
    m_bShown = false;
}

bool CProgressLine::StderrIsTerminal()
{
    HANDLE hError = GetStdHandle(STD_ERROR_HANDLE);
    // GetStdHandle returns null when the process has no such handle.
    if (hError == nullptr || hError == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    // The file type alone would also accept the NUL device, for which GetConsoleMode fails.
    return GetFileType(hError) == FILE_TYPE_CHAR && GetConsoleMode(hError, &mode);
}

std::string CProgressLine::Format(UINT32 done, UINT32 total, double seconds)
{
    const double fps = seconds > 0 ? done / seconds : 0;
    char text[96];
    if (fps > 0 && total >= done)
    {
        // Rounded to the nearest second: 780 frames left at 45.3 fps is 17.2 s, shown as 0:17.
        const UINT32 left = static_cast<UINT32>((total - done) / fps + 0.5);
        std::snprintf(text, sizeof(text), "  %u/%u frames  %.1f fps  %u:%02u left", done, total, fps, left / 60,
                      left % 60);
    }
    else
        std::snprintf(text, sizeof(text), "  %u/%u frames", done, total);
    return text;
}
