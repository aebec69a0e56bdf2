#pragma once
// Messages of the host on stderr.

#include <windows.h>

#include <string>

// Prints "mfhost: <what>" with the code in words (DescribeResult); returns hr.
HRESULT ReportFailure(HRESULT hr, const std::string& what);
// Prints "mfhost: <what>".
void ReportMessage(const std::string& what);
