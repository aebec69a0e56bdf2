#pragma once
// Every live object of the module holds one count of g_serverLocks, which
// DllCanUnloadNow reads.

#include <windows.h>

extern volatile LONG g_serverLocks;

namespace MediaFoundationSamples
{
class BaseObject
{
public:
    BaseObject() { InterlockedIncrement(&g_serverLocks); }
    virtual ~BaseObject() { InterlockedDecrement(&g_serverLocks); }
};
}
