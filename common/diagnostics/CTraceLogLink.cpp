/*
 * Joins a module to the one logger of its process and lets it go again. Attach opens a named
 * section, takes the slot inside it, creates the logger if the slot is empty, and adds a
 * reference. Detach drops that reference and empties the slot when none are left. The critical
 * section orders the threads of this module that attach; the slot's spin count does the same
 * between modules.
 */
#include "diagnostics/CTraceLogLink.h"

#include "diagnostics/CBuffer.h"
#include "diagnostics/TraceFile.h"
#include "diagnostics/TraceText.h"

static_assert(sizeof(void*) != 4 || sizeof(TraceLogSlot) == 8, "the 32-bit slot is 8 bytes");

namespace
{
const int SECTION_TAG = 322;
const DWORD SLOT_SPIN_SLEEP_MS = 10;
const DWORD DETACH_SLOT_MS = 1000;

CTraceLogLink g_TraceLogLink;

}

CTraceLogLink& TheTraceLogLink()
{
    return g_TraceLogLink;
}

CTraceLogLink::CTraceLogLink()
{
    InitializeCriticalSection(&m_cs);
}

CTraceLogLink::~CTraceLogLink()
{
    Detach();
}

bool CTraceLogLink::ProcessIsExiting()
{
    // ntdll's answer; lpReserved of DLL_PROCESS_DETACH does not reach the
    // module's static teardown.
    using ShutdownInProgressFn = BOOLEAN(NTAPI*)();
    HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
    if (!hNtdll) return false;
    auto pfn = reinterpret_cast<ShutdownInProgressFn>(
        reinterpret_cast<void*>(GetProcAddress(hNtdll, "RtlDllShutdownInProgress")));
    return pfn && pfn() != 0;
}

// The id keeps processes apart and the file name keeps trace files apart. Process 0x1A2C with the
// default file gives "00001A2C.322.c:/MorvaneTrace.txt". Backslashes must go because Windows reads
// them in an object name as a namespace separator.
HRESULT CTraceLogLink::BuildSectionName(char* pszName, size_t size)
{
    if (!pszName || size == 0) return E_POINTER;
    char szFile[TRACE_FILE_NAME_CHARS * 2];
    if (!WideCharToMultiByte(CP_ACP, 0, g_wszTraceFile, -1, szFile, sizeof(szFile), nullptr, nullptr))
        return E_INVALIDARG;
    if (FormatText(pszName, size, "%08X.%d.%s", static_cast<unsigned>(GetCurrentProcessId()), SECTION_TAG, szFile) < 0)
        return E_OUTOFMEMORY;
    for (char* p = pszName; *p; ++p)
    {
        if (*p == '\\') *p = '/';
    }
    return S_OK;
}

// Whoever raises the count from 0 to 1 has the slot and gives it back by one decrement. A second
// caller reads 2, takes its own increment back and sleeps; there is no time limit.
void CTraceLogLink::TakeSlot(TraceLogSlot* pSlot)
{
    while (InterlockedIncrement(&pSlot->lSpin) > 1)
    {
        InterlockedDecrement(&pSlot->lSpin);
        Sleep(SLOT_SPIN_SLEEP_MS);
    }
}

// On false the increment has been undone, so the caller must not decrement. The unsigned
// subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool CTraceLogLink::TakeSlotFor(TraceLogSlot* pSlot, DWORD dwMilliseconds)
{
    DWORD dwStart = GetTickCount();
    while (InterlockedIncrement(&pSlot->lSpin) > 1)
    {
        InterlockedDecrement(&pSlot->lSpin);
        if (GetTickCount() - dwStart >= dwMilliseconds) return false;
        Sleep(SLOT_SPIN_SLEEP_MS);
    }
    return true;
}

CTraceLog* CTraceLogLink::Attach()
{
    // Calls made after Detach leave here, before they reach the critical section it has deleted.
    if (m_pLog || m_bClosing) return m_pLog;
    EnterCriticalSection(&m_cs);
    // Another thread may have attached while this one waited; a second pass would add a second
    // reference.
    if (m_pLog || m_bClosing)
    {
        LeaveCriticalSection(&m_cs);
        return m_pLog;
    }

    CBuffer name;
    HANDLE hSection = nullptr;
    // Id, tag and dots take 13 characters, well within the extra 32.
    const size_t cbName = 32 + TRACE_FILE_NAME_CHARS * 2;
    if (name.Reserve(static_cast<LONG>(cbName)) &&
        SUCCEEDED(BuildSectionName(reinterpret_cast<char*>(name.Data()), cbName)))
    {
        // A new section starts zeroed, which is a free slot without a logger, so nobody has to
        // initialise it. If the name exists, the same slot is opened.
        hSection = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TraceLogSlot),
                                      reinterpret_cast<const char*>(name.Data()));
    }
    void* pvView = hSection ? MapViewOfFile(hSection, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(TraceLogSlot))
                            : nullptr;
    if (pvView)
    {
        TraceLogSlot* pSlot = static_cast<TraceLogSlot*>(pvView);
        TakeSlot(pSlot);
        if (!pSlot->pLog) pSlot->pLog = CTraceLog::Create();
        CTraceLog* pLog = pSlot->pLog;
        // The reference is added before the slot is given back, so a Detach that waits for the
        // slot finds it counted.
        if (pLog) pLog->AddRef();
        m_pLog = pLog;
        InterlockedDecrement(&pSlot->lSpin);
        UnmapViewOfFile(pvView);
    }
    // The open section keeps the slot alive while this module holds its reference.
    if (m_pLog)
        m_hSection = hSection;
    else if (hSection)
        CloseHandle(hSection);

    CTraceLog* pLog = m_pLog;
    LeaveCriticalSection(&m_cs);
    return pLog;
}

void CTraceLogLink::Detach()
{
    Detach(ProcessIsExiting());
}

void CTraceLogLink::Detach(bool bProcessExit)
{
    // The destructor calls Detach again after an explicit one; the second call must not delete the
    // critical section twice.
    if (InterlockedExchange(&m_bClosing, 1) != 0) return;
    CTraceLog* pLog = m_pLog;
    if (m_hSection && pLog)
    {
        void* pvView = MapViewOfFile(m_hSection, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(TraceLogSlot));
        TraceLogSlot* pSlot = static_cast<TraceLogSlot*>(pvView);
        bool bTaken = pSlot && TakeSlotFor(pSlot, DETACH_SLOT_MS);
        LONG lRemaining = pLog->ReleaseRef(bProcessExit);
        // Zero also comes back for a logger left to leak. The slot is emptied in both cases, so a
        // later Attach creates a new logger.
        if (pSlot && lRemaining == 0 && pSlot->pLog == pLog) pSlot->pLog = nullptr;
        if (bTaken) InterlockedDecrement(&pSlot->lSpin);
        if (pvView) UnmapViewOfFile(pvView);
    }
    m_pLog = nullptr;
    if (m_hSection) CloseHandle(m_hSection);
    m_hSection = nullptr;
    DeleteCriticalSection(&m_cs);
}
