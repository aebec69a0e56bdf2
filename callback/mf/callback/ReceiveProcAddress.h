#pragma once
// The frame's address in the two forms the callback interfaces take.

#include <windows.h>

// IQxVUserCallback's form keeps the low 32 bits: in a 64-bit process it is
// handed out only for addresses below 2 GB.
inline LONG AddressToLong(const void* pData)
{
    return static_cast<LONG>(reinterpret_cast<INT_PTR>(pData));
}

// IQxVUserCallback2's form: sign-extended on a 32-bit build (0x80000000
// becomes 0xFFFFFFFF80000000), the pointer's value on a 64-bit build.
// INT_PTR is signed and pointer-sized, so widening it does both.
inline LONGLONG AddressToHyper(const void* pData)
{
    return static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(pData));
}
