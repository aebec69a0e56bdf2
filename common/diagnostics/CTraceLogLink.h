#pragma once
// A module's link to the process's trace logger. The modules of one process
// find the logger through a small named section, one per process and trace
// file name: the slot holds the logger's address and a spin count that guards
// the slot itself.

#include "diagnostics/CTraceLog.h"

// The shared slot's layout. The component is 32-bit: the address takes 4
// bytes and the slot 8.
struct TraceLogSlot
{
    CTraceLog* volatile pLog;
    volatile LONG lSpin;
};

class CTraceLogLink
{
public:
    CTraceLogLink();
    // Module unload.
    ~CTraceLogLink();
    CTraceLogLink(const CTraceLogLink&) = delete;
    CTraceLogLink& operator=(const CTraceLogLink&) = delete;

    // Creates or joins the process's logger; null when that fails (the next
    // call tries again) or once the module is closing.
    CTraceLog* Attach();
    // Runs once: writes what is pending, stops this module's timer and frees
    // the logger when this is the last module. At process exit nothing waits
    // for other threads.
    void Detach();
    void Detach(bool bProcessExit);

    CTraceLog* Logger() const { return m_pLog; }

    // "%08X.%d.%S" of the process id, 322 and the trace file's name, with
    // forward slashes for backslashes. E_OUTOFMEMORY when it cannot be built.
    static HRESULT BuildSectionName(char* pszName, size_t size);

    // True while the process is ending (ExitProcess has begun): the other
    // threads are gone and the loader lock is held.
    static bool ProcessIsExiting();

private:
    static void TakeSlot(TraceLogSlot* pSlot);
    static bool TakeSlotFor(TraceLogSlot* pSlot, DWORD dwMilliseconds);

    CRITICAL_SECTION m_cs;
    HANDLE m_hSection = nullptr;
    CTraceLog* volatile m_pLog = nullptr;
    volatile LONG m_bClosing = 0;
};

// The module's one link, constructed at module load; its destruction in the
// module's static teardown is the module's Detach.
CTraceLogLink& TheTraceLogLink();
