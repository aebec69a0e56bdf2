/*
 * Counts the handles this process has open by taking the system-wide handle table and counting the
 * entries that carry its process id. Returns -1 if the query is unavailable or fails.
 */
#include "faults/ProcessHandles.h"

#include <vector>

namespace
{
// The layout that NtQuerySystemInformation fills for class 16.
struct HandleEntry
{
    ULONG ProcessId;
    BYTE ObjectType;
    BYTE Flags;
    USHORT Handle;
    PVOID Object;
    ACCESS_MASK Access;
};

struct HandleTable
{
    ULONG Count;
    // Really Count entries long; the buffer behind it is sized by the query loop.
    HandleEntry Entries[1];
};

using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
const ULONG kSystemHandleInformation = 16;
const LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
}

LONG ProcessHandleCount()
{
    auto pfnQuery = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!pfnQuery) return -1;

    std::vector<BYTE> table(64 * 1024);
    for (;;)
    {
        ULONG cbNeeded = 0;
        const LONG status =
            pfnQuery(kSystemHandleInformation, table.data(), static_cast<ULONG>(table.size()), &cbNeeded);
        if (status == kInfoLengthMismatch)
        {
            // The table can grow between two queries, so this may repeat. From 65536 bytes, a need
            // of 100000 gives 131072 by doubling; a need of 200000 gives 204096.
            table.resize(table.size() * 2 > cbNeeded ? table.size() * 2 : cbNeeded + 4096);
            continue;
        }
        if (status < 0) return -1;
        break;
    }
    const auto* pTable = reinterpret_cast<const HandleTable*>(table.data());
    const ULONG dwProcessId = GetCurrentProcessId();
    LONG cHandles = 0;
    for (ULONG i = 0; i < pTable->Count; ++i)
        if (pTable->Entries[i].ProcessId == dwProcessId) ++cHandles;
    return cHandles;
}
