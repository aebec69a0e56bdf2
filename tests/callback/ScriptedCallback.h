#pragma once
// An application's callback object for the tests: answers from a script,
// can draw into the frame, hold the call, or run a hook from inside it, and
// records what it saw.

#include "QxFVCallback.h"
#include "util/ComPtr.h"
#include "util/CriticalSection.h"

#include <functional>
#include <vector>

struct SeenFrame
{
    DWORD dwThreadId = 0;
    LONGLONG pData = 0;
    LONG lWidth = 0, lHeight = 0, lBitCount = 0, lSize = 0, bTopDown = 0;
    std::vector<BYTE> pixels;  // as the callback found them
};

class ScriptedCallback : public IQxVUserCallback, public IQxVUserCallback2
{
public:
    enum class Exposes { Callback, Callback2, Both, Neither };
    static ComPtr<ScriptedCallback> Create(Exposes exposes = Exposes::Callback);

    // Answers for the calls in order; the last one repeats. Default: OK.
    void SetAnswers(std::vector<HRESULT> answers);
    // Writes 0xA0 + the call's index over the first bytes of each frame.
    void DrawIntoFrames(bool bDraw) { m_bDraw = bDraw; }
    // Each call sleeps this long before answering (without pumping messages).
    void SetDelay(DWORD dwMs) { m_dwDelay = dwMs; }
    // Runs inside every call, before the answer.
    void SetHook(std::function<void(size_t callIndex)> hook) { m_hook = std::move(hook); }

    IUnknown* Unknown() { return static_cast<IQxVUserCallback*>(this); }

    std::vector<SeenFrame> Calls();
    size_t CallCount() { return Calls().size(); }
    // Signalled whenever a call has returned.
    bool WaitForCall(DWORD dwMs) { return WaitForSingleObject(m_hCallDone, dwMs) == WAIT_OBJECT_0; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown) override;
    STDMETHODIMP ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

private:
    explicit ScriptedCallback(Exposes exposes);
    virtual ~ScriptedCallback();
    HRESULT OnCall(BYTE* pFrame, LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown);

    volatile LONG m_cRef = 1;
    Exposes m_exposes;
    std::vector<HRESULT> m_answers;
    bool m_bDraw = false;
    DWORD m_dwDelay = 0;
    std::function<void(size_t)> m_hook;
    HANDLE m_hCallDone;
    CCritSec m_cs;
    std::vector<SeenFrame> m_calls;
};
