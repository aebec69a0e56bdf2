#pragma once
// The window messages that GetMessageName knows by name.

#include <windows.h>

#include <cstddef>

struct MessageName
{
    UINT message;
    const char* pszName;
};

extern const MessageName g_MessageNames[];
extern const size_t g_cMessageNames;
