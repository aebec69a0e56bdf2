#include "support/TestCallback.h"

#include <cstring>
#include <new>

ComPtr<TestCallback> TestCallback::Create(Exposes exposes)
{
    ComPtr<TestCallback> p;
    p.Attach(new (std::nothrow) TestCallback(exposes));
    return p;
}

TestCallback::TestCallback(Exposes exposes)
    : m_exposes(exposes),
      m_hGate(CreateEventA(nullptr, TRUE, TRUE, nullptr)),
      m_hStarted(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hFinished(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hCallDone(CreateEventA(nullptr, FALSE, FALSE, nullptr))
{
}

TestCallback::~TestCallback()
{
    CloseHandle(m_hGate);
    CloseHandle(m_hStarted);
    CloseHandle(m_hFinished);
    CloseHandle(m_hCallDone);
}

void TestCallback::SetAnswers(std::vector<HRESULT> answers)
{
    CAutoLock lock(m_cs);
    m_answers = std::move(answers);
}

std::vector<CallRecord> TestCallback::Calls()
{
    CAutoLock lock(m_cs);
    return m_calls;
}

STDMETHODIMP TestCallback::QueryInterface(REFIID riid, void** ppv)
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
    BYTE* pFrame = reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pData));
    return OnCall(1, pFrame, pData, lWidth, lHeight, lBitCount, lSize, bTopDown);
}

STDMETHODIMP TestCallback::ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                       LONG bTopDown)
{
    BYTE* pFrame = reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pData));
    return OnCall(2, pFrame, pData, lWidth, lHeight, lBitCount, lSize, bTopDown);
}

HRESULT TestCallback::OnCall(int nInterface, BYTE* pFrame, LONGLONG pData, LONG lWidth, LONG lHeight,
                             LONG lBitCount, LONG lSize, LONG bTopDown)
{
    CallRecord record;
    record.nInterface = nInterface;
    record.dwThreadId = GetCurrentThreadId();
    record.pData = pData;
    record.lWidth = lWidth;
    record.lHeight = lHeight;
    record.lBitCount = lBitCount;
    record.lSize = lSize;
    record.bTopDown = bTopDown;
    if (pFrame && lSize > 0) record.pixels.assign(pFrame, pFrame + lSize);

    size_t index;
    HRESULT hr = VDCALBK_ERR_OK;
    {
        CAutoLock lock(m_cs);
        index = m_calls.size();
        m_calls.push_back(std::move(record));
        if (!m_answers.empty()) hr = m_answers[index < m_answers.size() ? index : m_answers.size() - 1];
    }
    SetEvent(m_hStarted);
    WaitForSingleObject(m_hGate, 10000);
    if (m_dwDelay) Sleep(m_dwDelay);
    if (pFrame && lSize > 0)
    {
        if (m_bFill) std::memset(pFrame, m_fill, lSize);
        if (m_bDraw) std::memset(pFrame, 0xA0 + static_cast<int>(index), lSize < 4 ? lSize : 4);
        if (m_bStamp) pFrame[0] = m_stamp;
    }
    if (m_hook) m_hook(index);
    SetEvent(m_hFinished);
    SetEvent(m_hCallDone);
    return hr;
}
