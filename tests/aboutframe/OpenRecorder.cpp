// Stands in for the program that the shell starts to open an address or a
// file: appends what it was asked to open to a log, one line per request.
// Usage: open_recorder LOGFILE TARGET
#include "support/CrashReport.h"

#include <cstdio>
#include <windows.h>

int main(int argc, char** argv)
{
    CrashReport::Install();
    if (argc < 3) return 2;
    // Several recorders may finish at once: retry until the log is ours.
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        HANDLE hLog = CreateFileA(argv[1], FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hLog == INVALID_HANDLE_VALUE)
        {
            Sleep(10);
            continue;
        }
        char szLine[2048];
        int cch = snprintf(szLine, sizeof(szLine), "%s\n", argv[2]);
        DWORD cbWritten = 0;
        WriteFile(hLog, szLine, static_cast<DWORD>(cch), &cbWritten, nullptr);
        CloseHandle(hLog);
        return 0;
    }
    return 1;
}
