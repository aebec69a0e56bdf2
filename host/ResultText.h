#pragma once
// A result code in words, for the host's messages.

#include <windows.h>

#include <string>

// "0x80070002: The system cannot find the file specified." The system's
// message table has no words for Media Foundation's own codes: those get the
// code's name and a short text of the host's; any other code stands alone.
std::string DescribeResult(HRESULT hr);
