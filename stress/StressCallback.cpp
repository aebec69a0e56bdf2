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
    : m_exposes(exposes), m_mark(mark), m_pLedger(pLedger)
{
    InterlockedIncrement(&g_cLive);
}

StressCallback::~StressCallback()
{
    InterlockedDecrement(&g_cLive);
}

STDMETHODIMP StressCallback::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    const bool b1 = m_exposes == Exposes::Callback || m_exposes == Exposes::Both;
    const bool b2 = m_exposes == Exposes::Callback2 || m_exposes == Exposes::Both;
    if (riid == IID_IUnknown) *ppv = static_cast<IQxVUserCallback*>(this);
    else if (riid == IID_IQxVUserCallback && b1) *ppv = static_cast<IQxVUserCallback*>(this);
    else if (riid == IID_IQxVUserCallback2 && b2) *ppv = static_cast<IQxVUserCallback2*>(this);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) StressCallback::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) StressCallback::Release()
{
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return static_cast<ULONG>(cRef);
}

STDMETHODIMP StressCallback::ReceiveProc(LONG pData, LONG, LONG, LONG, LONG lSize, LONG)
{
    return OnFrame(reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pData)), lSize);
}

STDMETHODIMP StressCallback::ReceiveProc(LONGLONG pData, LONG, LONG, LONG, LONG lSize, LONG)
{
    return OnFrame(reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pData)), lSize);
}

HRESULT StressCallback::OnFrame(BYTE* pFrame, LONG lSize)
{
    InterlockedIncrement(&m_cCalls);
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
