// Reads the system's handle table (NtQuerySystemInformation, class 16) for
// the given seconds, as fast as it can, without the component; with "child"
// it exits at once. tests/platform/system-handles-repro.sh starts children
// from the Unix side meanwhile: that crashes Wine 8's wineserver.
//   platform_system_handles_reader <seconds | child>
// Exit 0: every query was answered; 1: one failed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
const ULONG kSystemHandleInformation = 16;
const LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
}

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "child") == 0) return 0;
    const DWORD dwSeconds = static_cast<DWORD>(std::atoi(argv[1]));
    auto pfnQuery = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!pfnQuery) return 1;

    std::vector<BYTE> table(64 * 1024);
    unsigned long cQueries = 0;
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwSeconds * 1000)
    {
        ULONG cbNeeded = 0;
        const LONG status =
            pfnQuery(kSystemHandleInformation, table.data(), static_cast<ULONG>(table.size()), &cbNeeded);
        if (status == kInfoLengthMismatch)
        {
            table.resize(table.size() * 2 > cbNeeded ? table.size() * 2 : cbNeeded + 4096);
            continue;
        }
        if (status < 0)
        {
            std::printf("reader: query %lu failed: 0x%08lX\n", cQueries + 1, static_cast<unsigned long>(status));
            return 1;
        }
        ++cQueries;
    }
    std::printf("reader: %lu queries of the system's handle table in %lu s\n", cQueries,
                static_cast<unsigned long>(dwSeconds));
    return 0;
}
