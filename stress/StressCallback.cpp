/*
 * Handles a frame in a fixed order: wait out a pending hold, read the frame's number, write this
 * object's mark, then answer and record by that number. A process-wide counter follows
 * construction and destruction.
 */
#include "StressCallback.h"

#include "FramePattern.h"

#include <new>

namespace
{
volatile LONG g_cLive = 0;
// A held call never waits longer than this, whatever the run does.
const DWORD kHoldLimitMs = 10000;
}

ComPtr<StressCallback> StressCallback::Create(Exposes exposes, UINT16 mark, FrameLedger* pLedger)
{
    ComPtr<StressCallback> p;
    p.Attach(new (std::nothrow) StressCallback(exposes, mark, pLedger));
    return p;
}

LONG StressCallback::Live()
{
    // Exchanging 0 for 0 reads the counter atomically and leaves it unchanged.
    return InterlockedCompareExchange(&g_cLive, 0, 0);
}

StressCallback::StressCallback(Exposes exposes, UINT16 mark, FrameLedger* pLedger)
    : UserCallbackObject(exposes), m_mark(mark), m_pLedger(pLedger)
{
    InterlockedIncrement(&g_cLive);
}

StressCallback::~StressCallback()
{
    InterlockedDecrement(&g_cLive);
}

HRESULT StressCallback::OnReceive(int, BYTE* pFrame, LONGLONG, LONG, LONG, LONG, LONG lSize, LONG)
{
    // Taking the handle out makes one hold serve one call; later calls run straight through until
    // HoldNextCall sets another.
    HANDLE hHold = InterlockedExchangePointer(&m_hHold, nullptr);
    if (hHold) WaitForSingleObject(hHold, kHoldLimitMs);
    if (!pFrame || lSize <= 0) return E_POINTER;

    const DWORD cb = static_cast<DWORD>(lSize);
    const UINT32 number = FramePattern::Number(pFrame, cb);
    FramePattern::Mark(pFrame, cb, m_mark);
    if (!m_pLedger) return VDCALBK_ERR_OK;
    const HRESULT hr = FrameLedger::AnswerFor(number);
    m_pLedger->Record(number, hr);
    return hr;
}
