#pragma once
// A one-line progress display on stderr for long runs: frames done, frames
// per second, time left. Shown only when stderr is a terminal, and only once
// the run has taken a second; the line is cleared at the end.

#include <windows.h>

#include <cstdio>
#include <string>

class CProgressLine
{
public:
    // bShow false: Update and Finish do nothing.
    void Start(UINT32 totalFrames, bool bShow);
    // From any one thread at a time.
    void Update(UINT32 framesDone);
    void Finish();

    // True when stderr is a console or a terminal, not a file or a pipe.
    static bool StderrIsTerminal();
    // "  120/900 frames  45.3 fps  0:17 left"
    static std::string Format(UINT32 done, UINT32 total, double seconds);

private:
    bool m_bShow = false;
    bool m_bShown = false;
    UINT32 m_total = 0;
    DWORD m_startTick = 0;
    DWORD m_lastTick = 0;
};
