/*
 * Writes messages to stderr under the program's name; ReportFailure returns its code so callers
 * can report and return at once.
 */
#include "HostReport.h"

#include "ResultText.h"

#include <cstdio>

HRESULT ReportFailure(HRESULT hr, const std::string& what)
{
    std::fprintf(stderr, "mfhost: %s (%s)\n", what.c_str(), DescribeResult(hr).c_str());
    return hr;
}

void ReportMessage(const std::string& what)
{
    std::fprintf(stderr, "mfhost: %s\n", what.c_str());
}
