/*
 * Records each call it receives, then holds, delays, draws and answers as the test has set it up.
 * OnReceive does this on the caller's thread, while the test follows through events and Calls. The
 * lock covers only the record and the answers, so Calls works while a call waits at the gate.
 */
#include "support/TestCallback.h"

#include <cstring>
#include <new>

ComPtr<TestCallback> TestCallback::Create(Exposes exposes)
{
    ComPtr<TestCallback> p;
    p.Attach(new (std::nothrow) TestCallback(exposes));
    return p;
}

// The gate starts open. m_hCallDone alone resets itself, so one wait uses up one signal; calls
// that finish with no wait between them leave a single signal.
TestCallback::TestCallback(Exposes exposes)
    : UserCallbackObject(exposes),
      m_hGate(CreateEventA(nullptr, TRUE, TRUE, nullptr)),
      m_hStarted(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hFinished(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hCallDone(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_hQueried(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
}

TestCallback::~TestCallback()
{
    CloseHandle(m_hGate);
    CloseHandle(m_hStarted);
    CloseHandle(m_hFinished);
    CloseHandle(m_hCallDone);
    CloseHandle(m_hQueried);
}

STDMETHODIMP TestCallback::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown) SetEvent(m_hQueried);
    return UserCallbackObject::QueryInterface(riid, ppv);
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

HRESULT TestCallback::OnReceive(int nInterface, BYTE* pFrame, LONGLONG pData, LONG lWidth, LONG lHeight,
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
        // With answers {A, B}, call 0 gets A and every later call B. The choice is made before the
        // gate, so SetAnswers does not alter a call already held there.
        if (!m_answers.empty()) hr = m_answers[index < m_answers.size() ? index : m_answers.size() - 1];
    }
    // Set after the record is stored, so whoever wakes from WaitStarted finds the call in Calls.
    SetEvent(m_hStarted);
    WaitForSingleObject(m_hGate, 10000);
    if (m_dwDelay) Sleep(m_dwDelay);
    if (pFrame && lSize > 0)
    {
        // Later writes win: the stamp replaces byte 0 of the drawing, which replaces up to 4 bytes
        // of the fill.
        if (m_bFill) std::memset(pFrame, m_fill, lSize);
        if (m_bDraw) std::memset(pFrame, 0xA0 + static_cast<int>(index), lSize < 4 ? lSize : 4);
        if (m_bStamp) pFrame[0] = m_stamp;
    }
    if (m_hook) m_hook(index);
    SetEvent(m_hFinished);
    SetEvent(m_hCallDone);
    return hr;
}
