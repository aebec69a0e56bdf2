#pragma once
// Every live object of the module holds one count of g_serverLocks, which
// DllCanUnloadNow reads.

#include "util/ModuleLock.h"

namespace MediaFoundationSamples
{
class BaseObject
{
public:
    BaseObject() = default;
    virtual ~BaseObject() = default;

private:
    ModuleLock m_moduleLock;
};
}
