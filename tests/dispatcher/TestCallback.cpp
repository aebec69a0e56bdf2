/*
 * Either ReceiveProc overload passes its arguments to Record, which logs them with the calling
 * thread, signals the start, waits at the gate, stamps the frame if asked and signals the end. The
 * test steers this from another thread through the gate and the two events. Reference counting
 * alone ends the object's life.
 */
#include "TestCallback.h"

#include <new>

ComPtr<TestCallback> TestCallback::Create()
{
    ComPtr<TestCallback> p;
    // The count starts at 1, so p takes over that reference without adding one. A failed
    // allocation leaves p null.
    p.Attach(new (std::nothrow) TestCallback());
    return p;
}

TestCallback::TestCallback()
    : m_hGate(CreateEventA(nullptr, TRUE, TRUE, nullptr)),
      m_hStarted(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hFinished(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
}

TestCallback::~TestCallback()
{
    CloseHandle(m_hGate);
    CloseHandle(m_hStarted);
    CloseHandle(m_hFinished);
}

STDMETHODIMP TestCallback::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Both bases derive from IUnknown, so one of them must answer for it each time to keep the
    // object's COM identity stable.
    if (riid == IID_IUnknown || riid == IID_IQxVUserCallback)
        *ppv = static_cast<IQxVUserCallback*>(this);
    else if (riid == IID_IQxVUserCallback2)
        *ppv = static_cast<IQxVUserCallback2*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) TestCallback::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) TestCallback::Release()
{
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return static_cast<ULONG>(cRef);
}

STDMETHODIMP TestCallback::ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                       LONG bTopDown)
{
    return Record(1, pData, lWidth, lHeight, lBitCount, lSize, bTopDown,
                  reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pData)));
}

STDMETHODIMP TestCallback::ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                       LONG bTopDown)
{
    return Record(2, pData, lWidth, lHeight, lBitCount, lSize, bTopDown,
                  reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pData)));
}

HRESULT TestCallback::Record(int nInterface, LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount,
                             LONG lSize, LONG bTopDown, BYTE* pFrame)
{
    {
        // The lock ends with this block, so Calls can read the record while the call is still held
        // at the gate.
        CAutoLock lock(m_cs);
        m_calls.push_back({ nInterface, GetCurrentThreadId(), pData, lWidth, lHeight, lBitCount, lSize, bTopDown });
    }
    SetEvent(m_hStarted);
    WaitForSingleObject(m_hGate, 10000);
    if (m_bStamp && pFrame && lSize > 0) pFrame[0] = m_stamp;
    // Read after the wait, so a result set while the call is held still counts.
    const HRESULT hr = m_hrResult;
    SetEvent(m_hFinished);
    return hr;
}

std::vector<CallRecord> TestCallback::Calls()
{
    CAutoLock lock(m_cs);
    return m_calls;
}
