/*
 * Counts this process's handles by copying the system-wide handle table into a growing buffer and
 * tallying the rows that carry its process id.
 */
#include "HandleCount.h"

#include <cstddef>
#include <vector>

namespace
{
const ULONG kSystemHandleInformation = 16;
const LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// One row of the system's handle table. The owner's process id comes first;
// Windows gives it 16 bits followed by a back-trace index that is 0 here.
struct HandleEntry
{
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT handleValue;
    PVOID object;
    ULONG access;
};

struct HandleTable
{
    ULONG count;
    HandleEntry entries[1];
};

using QuerySystemInformationFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
}

LONG ProcessHandleCount()
{
    HMODULE hNtdll = GetModuleHandleA("ntdll.dll");
    if (!hNtdll) return -1;
    auto pfnQuery = reinterpret_cast<QuerySystemInformationFn>(
        reinterpret_cast<void*>(GetProcAddress(hNtdll, "NtQuerySystemInformation")));
    if (!pfnQuery) return -1;

    std::vector<BYTE> buffer(1 << 16);
    for (;;)
    {
        ULONG cbNeeded = 0;
        const LONG status = pfnQuery(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                                     &cbNeeded);
        if (status == kStatusInfoLengthMismatch)
        {
            // Doubling from 64 KB, the buffer gets a last try at 64 MB before the count is given
            // up.
            if (buffer.size() >= (64u << 20)) return -1;
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // The length mismatch is negative too, so it has to be caught above.
        if (status < 0) return -1;
        break;
    }

    const HandleTable* pTable = reinterpret_cast<const HandleTable*>(buffer.data());
    const size_t cMax = (buffer.size() - offsetof(HandleTable, entries)) / sizeof(HandleEntry);
    // The table's own count is capped by the rows that fit in the buffer, so the loop cannot read
    // past its end.
    const size_t cEntries = pTable->count < cMax ? pTable->count : cMax;
    const ULONG pid = GetCurrentProcessId();
    LONG cOwn = 0;
    for (size_t i = 0; i < cEntries; ++i)
    {
        // Rows hold 16 bits of the id: process 70000 is listed as 4464.
        if ((pTable->entries[i].ownerPid & 0xFFFF) == (pid & 0xFFFF)) ++cOwn;
    }
    return cOwn;
}
