#include "support/ProcessHandles.h"

namespace
{
// Handle values are multiples of 4, and the lowest free one is given out
// first: past this many values in a row that are no handle, none follows.
const ULONG_PTR kHandleStep = 4;
const ULONG kEndGap = 1024;
}

LONG ProcessHandleCount()
{
    LONG cHandles = 0;
    ULONG cMisses = 0;
    for (ULONG_PTR value = kHandleStep; cMisses < kEndGap; value += kHandleStep)
    {
        DWORD dwFlags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &dwFlags))
        {
            ++cHandles;
            cMisses = 0;
        }
        else
        {
            ++cMisses;
        }
    }
    return cHandles;
}
