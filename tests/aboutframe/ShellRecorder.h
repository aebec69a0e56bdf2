#pragma once
// What the shell was asked to open: web addresses (https) and .htm files are
// handed to open_recorder.exe, registered in the test prefix, which logs them.
// Online help can be made to fail by pointing https at a missing program.

#include <string>
#include <vector>

class ShellRecorder
{
public:
    ShellRecorder();
    ~ShellRecorder();
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    bool IsRegistered() const { return m_fRegistered; }
    // https addresses open (true) or fail to start their program (false).
    bool SetWebOpens(bool fOpens);

    // Waits until every recorder started so far has finished, then gives
    // what was opened, in order.
    std::vector<std::string> Settle() const;
    // Waits until at least n openings are logged.
    bool WaitForOpened(size_t n) const;
    void Clear() const;

private:
    std::vector<std::string> Logged() const;

    std::string m_log;
    std::string m_recorder;
    bool m_fRegistered = false;
};
