/*
 * Both functions write one line to stderr under the program's prefix. ReportFailure gives its code
 * back, so a caller can report and leave in one return statement.
 */
#include "HostReport.h"

#include <cstdio>

HRESULT ReportFailure(HRESULT hr, const std::string& what)
{
    char text[256] = "";
    // System messages end in a line break, which the loop below trims so that the closing bracket
    // stays on the same line. With no text for the code, cch is 0 and the bracket holds the code
    // alone.
    DWORD cch = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               static_cast<DWORD>(hr), 0, text, sizeof(text), nullptr);
    while (cch > 0 && (text[cch - 1] == '\n' || text[cch - 1] == '\r' || text[cch - 1] == ' ')) text[--cch] = '\0';
    std::fprintf(stderr, "mfhost: %s (0x%08lX%s%s)\n", what.c_str(), static_cast<unsigned long>(hr),
                 cch ? ": " : "", text);
    return hr;
}

void ReportMessage(const std::string& what)
{
    std::fprintf(stderr, "mfhost: %s\n", what.c_str());
}
