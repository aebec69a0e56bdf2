#pragma once
// Closes every message box that the calling thread shows while the object
// lives, and records caption and text: code whose failures are shown in a box
// runs in a test without waiting for a user. Catchers may nest; the innermost
// records.

#include <string>
#include <vector>
#include <windows.h>

struct CaughtMessageBox
{
    std::string caption;
    std::string text;
};

class MessageBoxCatcher
{
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    bool IsActive() const { return m_hHook != nullptr; }
    const std::vector<CaughtMessageBox>& Boxes() const { return m_boxes; }

private:
    static LRESULT CALLBACK HookProc(int nCode, WPARAM wParam, LPARAM lParam);

    HHOOK m_hHook = nullptr;
    std::vector<CaughtMessageBox> m_boxes;
    std::vector<CaughtMessageBox>* m_pOuterBoxes;
};
