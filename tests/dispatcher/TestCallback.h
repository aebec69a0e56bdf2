#pragma once
// An application callback object for the dispatcher tests: answers a chosen
// result, can hold each call until released, and records every call.

#include "QxFVCallback.h"
#include "util/ComPtr.h"
#include "util/CriticalSection.h"

#include <vector>

struct CallRecord
{
    int nInterface;      // 1: IQxVUserCallback, 2: IQxVUserCallback2
    DWORD dwThreadId;
    LONGLONG pData;      // as received
    LONG lWidth, lHeight, lBitCount, lSize, bTopDown;
};

class TestCallback : public IQxVUserCallback, public IQxVUserCallback2
{
public:
    static ComPtr<TestCallback> Create();

    // What ReceiveProc answers.
    void SetResult(HRESULT hr) { m_hrResult = hr; }
    // Each call waits, without pumping, until the gate is open (at most 10 s).
    void CloseGate() { ResetEvent(m_hGate); }
    void OpenGate() { SetEvent(m_hGate); }
    // Each call writes this byte at the start of the frame.
    void SetStamp(BYTE stamp) { m_stamp = stamp; m_bStamp = true; }

    std::vector<CallRecord> Calls();
    size_t CallCount() { return Calls().size(); }
    // Signalled once a call has started / has returned.
    bool WaitStarted(DWORD dwMs) { return WaitForSingleObject(m_hStarted, dwMs) == WAIT_OBJECT_0; }
    bool WaitFinished(DWORD dwMs) { return WaitForSingleObject(m_hFinished, dwMs) == WAIT_OBJECT_0; }

    IQxVUserCallback* AsCallback() { return this; }
    IQxVUserCallback2* AsCallback2() { return this; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;
    STDMETHODIMP ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

private:
    TestCallback();
    virtual ~TestCallback();
    HRESULT Record(int nInterface, LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                   LONG bTopDown, BYTE* pFrame);

    volatile LONG m_cRef = 1;
    volatile HRESULT m_hrResult = S_OK;
    BYTE m_stamp = 0;
    bool m_bStamp = false;
    HANDLE m_hGate;
    HANDLE m_hStarted;
    HANDLE m_hFinished;
    CCritSec m_cs;
    std::vector<CallRecord> m_calls;
};
