#pragma once
// An application's callback object for the tests: answers from a script, can
// hold each call at a gate, draw into the frame or run a hook inside the call,
// and records every call.

#include "support/UserCallbackObject.h"
#include "util/ComPtr.h"
#include "util/CriticalSection.h"

#include <functional>
#include <vector>

struct CallRecord
{
    int nInterface = 0;  // 1: IQxVUserCallback, 2: IQxVUserCallback2
    DWORD dwThreadId = 0;
    LONGLONG pData = 0;  // as received
    LONG lWidth = 0, lHeight = 0, lBitCount = 0, lSize = 0, bTopDown = 0;
    std::vector<BYTE> pixels;  // as the callback found them
};

class TestCallback : public UserCallbackObject
{
public:
    static ComPtr<TestCallback> Create(Exposes exposes = Exposes::Both);

    // What ReceiveProc answers: one result, or one per call in order with the
    // last one repeating. Default: VDCALBK_ERR_OK.
    void SetResult(HRESULT hr) { SetAnswers({ hr }); }
    void SetAnswers(std::vector<HRESULT> answers);
    // Each call waits, without pumping, until the gate is open (at most 10 s).
    void CloseGate() { ResetEvent(m_hGate); }
    void OpenGate() { SetEvent(m_hGate); }
    // Each call sleeps this long before answering (without pumping messages).
    void SetDelay(DWORD dwMs) { m_dwDelay = dwMs; }
    // Writes 0xA0 + the call's index over the first bytes of each frame.
    void DrawIntoFrames(bool bDraw) { m_bDraw = bDraw; }
    // Writes this byte at the start of each frame.
    void SetStamp(BYTE stamp) { m_stamp = stamp; m_bStamp = true; }
    // Writes this byte over the whole of each frame, after the gate (a call
    // that outlived its wait still writes into the buffer it was given).
    void FillFrames(BYTE fill) { m_fill = fill; m_bFill = true; }
    // Runs inside every call, before the answer.
    void SetHook(std::function<void(size_t callIndex)> hook) { m_hook = std::move(hook); }
    // Keeps a reference to another object for the callback's life (an
    // application object that holds the transform it is bound to).
    void Hold(IUnknown* pObject) { m_pHeld = pObject; }

    std::vector<CallRecord> Calls();
    size_t CallCount() { return Calls().size(); }
    // Signalled once a call has started / has returned, and stay so.
    bool WaitStarted(DWORD dwMs) { return WaitForSingleObject(m_hStarted, dwMs) == WAIT_OBJECT_0; }
    bool WaitFinished(DWORD dwMs) { return WaitForSingleObject(m_hFinished, dwMs) == WAIT_OBJECT_0; }
    // Signalled whenever a call has returned; each wait takes one call.
    bool WaitForCall(DWORD dwMs) { return WaitForSingleObject(m_hCallDone, dwMs) == WAIT_OBJECT_0; }
    // Signalled once the object was asked for IUnknown (as a settings store's
    // GetUnknown reads it), and stays so.
    bool WaitQueriedForUnknown(DWORD dwMs) { return WaitForSingleObject(m_hQueried, dwMs) == WAIT_OBJECT_0; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;

private:
    explicit TestCallback(Exposes exposes);
    ~TestCallback() override;
    HRESULT OnReceive(int nInterface, BYTE* pFrame, LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount,
                      LONG lSize, LONG bTopDown) override;

    std::vector<HRESULT> m_answers;
    DWORD m_dwDelay = 0;
    bool m_bDraw = false;
    BYTE m_stamp = 0;
    bool m_bStamp = false;
    BYTE m_fill = 0;
    bool m_bFill = false;
    std::function<void(size_t)> m_hook;
    ComPtr<IUnknown> m_pHeld;
    HANDLE m_hGate;
    HANDLE m_hStarted;
    HANDLE m_hFinished;
    HANDLE m_hCallDone;
    HANDLE m_hQueried;
    CCritSec m_cs;
    std::vector<CallRecord> m_calls;
};
