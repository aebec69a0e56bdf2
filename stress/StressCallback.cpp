#include "StressCallback.h"

#include "FramePattern.h"

#include <new>

namespace
{
volatile LONG g_cLive = 0;
}

ComPtr<StressCallback> StressCallback::Create(Exposes exposes, UINT16 mark, FrameLedger* pLedger)
{
    ComPtr<StressCallback> p;
    p.Attach(new (std::nothrow) StressCallback(exposes, mark, pLedger));
    return p;
}

LONG StressCallback::Live()
{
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
    const LONG lDelay = InterlockedExchange(&m_lDelayMs, 0);
    if (lDelay > 0) Sleep(static_cast<DWORD>(lDelay));
    if (!pFrame || lSize <= 0) return E_POINTER;

    const DWORD cb = static_cast<DWORD>(lSize);
    const UINT32 number = FramePattern::Number(pFrame, cb);
    FramePattern::Mark(pFrame, cb, m_mark);
    if (!m_pLedger) return VDCALBK_ERR_OK;
    const HRESULT hr = FrameLedger::AnswerFor(number);
    m_pLedger->Record(number, hr);
    return hr;
}
