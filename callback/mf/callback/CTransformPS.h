#pragma once
// The callback dispatcher: makes the call into the application's callback,
// either on the calling thread or on the thread that created the dispatcher
// (the owning thread), which gets the call through a hidden window and a
// posted message. At most one call is outstanding; a frame that finds the
// dispatcher busy, or whose handed-over call does not finish within the wait,
// is skipped with the result 1 (VDCALBK_ERR_DROP). Frames are never queued,
// and a handed-over call that its owner has not begun when the wait ends is
// withdrawn: it never reaches the application.

#include "QxFVCallback.h"
#include "callback/FrameOutcome.h"
#include "callback/ReceiveProcCall.h"
#include "util/ComPtr.h"
#include "util/CriticalSection.h"
#include "util/Handle.h"
#include "util/LowAddressBlock.h"
#include "util/ModuleLock.h"
#include "util/WakeSignal.h"

#include <mfobjects.h>
#include <windows.h>

// A call handed to the owning thread: wParam 0, lParam the dispatcher.
const UINT WM_TRANSFORMPS_CALL = WM_USER + 1000;
static_assert(WM_TRANSFORMPS_CALL == 2024, "the call message is published as 2024");

class CTransformPS
{
public:
    // The owning thread is the constructing thread; its hidden window is made
    // here. hInstance is the module's handle (g_hModule).
    explicit CTransformPS(HMODULE hInstance);

    ULONG AddRef();
    // Returns the new count; the dispatcher is destroyed at 0.
    ULONG Release();

    // Either may be null. Only while no call runs.
    void SetCallbacks(IQxVUserCallback* pUserCallback, IQxVUserCallback2* pUserCallback2);

    // The holder lets go, before its Release: a call still queued is
    // withdrawn, and the application's interfaces go now (or at the end of a
    // call that runs), so that nothing reaches the application, and nothing
    // of it is held, once the holder is gone.
    void Shutdown();

    // TRUE: a frame arriving on another thread is handed to the owning thread.
    // May be called from any thread.
    void SetCallInSameThread(BOOL bCallInSameThread);
    BOOL GetCallInSameThread() const;

    // One frame: the callback's own result, or 1 when the frame was skipped,
    // and why the callback did not see it. The caller holds a reference to
    // the dispatcher, and the frame's buffer locked, for the length of the call.
    CallResult CallReceiveProc(const ReceiveProcCall& call);

    // Whether a handed-over call that outlived its wait still has pSample: its
    // callback may yet write into that sample's buffer.
    bool IsHoldingSample(IMFSample* pSample);

    // A handed-over call whose message will never be handled (its owner has
    // ended or is ending, or the post failed): lets go of its sample, the
    // message's reference and its module count; a frame still waiting for
    // it is skipped. Does nothing when no message is out or another taker
    // came first.
    void LetGoOfLostCall();

    // S_OK when a call can be handed to the owning thread; else why not (the
    // window or the wake-up's event could not be made). Without it only the
    // calls on the frame's own thread happen.
    HRESULT HandOffStatus() const { return m_hrHandOff; }

    // Test seam. How many frames have posted their call to the owning thread,
    // each then waiting at most the hand-off's bound; a frame skipped at once
    // posts nothing. And the hidden window (null when it could not be made).
    LONG PostedCallsForTesting() const
    {
        return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_cPostedCalls), 0, 0);
    }
    HWND WindowForTesting() const { return m_hWnd; }

protected:
    virtual ~CTransformPS();

private:
    CTransformPS(const CTransformPS&) = delete;
    CTransformPS& operator=(const CTransformPS&) = delete;

    // Where the outstanding call stands; under m_csPS.
    enum class CallState
    {
        Idle,       // no call outstanding
        Direct,     // the call runs on the frame's own thread
        Queued,     // the call is posted, and its owner has not begun it
        Running,    // the owning thread runs the handed-over call
        Answered,   // it ended within the wait: the frame's thread takes its result
        Withdrawn,  // the wait ended first: the message, still queued, runs nothing
    };

    // The application's interfaces let go of under m_csPS, released after it.
    struct Unbound
    {
        ComPtr<IQxVUserCallback> pUserCallback;
        ComPtr<IQxVUserCallback2> pUserCallback2;
    };

    static LRESULT CALLBACK TransformPSWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Runs the handed-over call; on the owning thread, from the window procedure.
    void OnCallMessage();
    // Dispatches the call messages still queued for the window (owning thread).
    void ProcessMessages();

    // The call itself, on the current thread. S_OK when no callback is bound.
    CallResult InvokeReceiveProc(const ReceiveProcCall& call);
    // The call through IQxVUserCallback, whose LONG carries the frame's
    // address only below 2 GB; a 64-bit process may need the copy there.
    CallResult InvokeLongForm(const ReceiveProcCall& call);

    // Posts the queued call and waits for it; the frame's result.
    CallResult HandOver();
    // The wait ended without the call's answer: withdraws a call not begun.
    CallResult GiveUpWaiting(bool bPosted);
    // The frame's thread takes the answer: the dispatcher is idle again.
    CallResult TakeAnswer();
    // Under m_csPS: the posted message leaves the dispatcher, with its module
    // count (moved into *pMessageModule). False when none is out.
    bool TakeMessageLocked(ModuleLock* pMessageModule);
    // Under m_csPS: the handed-over call has ended with result, or ends unrun.
    // True when a frame still waits for it: the caller sets m_callDone once
    // unlocked. Else the dispatcher is idle again.
    bool FinishCallLocked(const CallResult& result, Unbound* pUnbound);
    // Under m_csPS: the dispatcher is idle again. After a Shutdown the
    // application's interfaces go to *pUnbound.
    void EndCallLocked(Unbound* pUnbound);
    // The outstanding call has ended (on the frame's thread).
    void EndCall();

    bool OwnerHasEnded() const;
    bool OwnerIsEnding() const;

    // The call the owning thread is to run, and a reference to its sample
    // while it may still run: from the hand-over until it ends or is withdrawn.
    ReceiveProcCall m_call;
    ComPtr<IMFSample> m_pSample;
    // The copy of the frame for IQxVUserCallback in a 64-bit process; used by
    // the one outstanding call only.
    CLowAddressBlock m_lowFrame;
    // Changed only while no call runs; read by the call that runs.
    ComPtr<IQxVUserCallback> m_pUserCallback;
    ComPtr<IQxVUserCallback2> m_pUserCallback2;
    // Set when a handed-over call ends while its frame's thread still waits
    // for it, and taken by that thread.
    CWakeSignal m_callDone;
    // Held only for short stretches, never across a call or a wait; taken
    // after the transform and callback locks. Guards the fields below it.
    CCritSec m_csPS;
    CallState m_state = CallState::Idle;
    // The frame's thread still waits for the handed-over call.
    bool m_bWaiting = false;
    // The holder has let go: the interfaces go once no call runs.
    bool m_bShutDown = false;
    // The answer of a handed-over call, for the frame that waits for it.
    CallResult m_result{ E_FAIL };
    // The posted message's module count, moved in at the post and out by the
    // one taker.
    ModuleLock m_messageModule{ ModuleLock::Empty };
    // A posted call message holds a reference to the dispatcher and the
    // module count until it leaves the queue. Written under m_csPS; read
    // without it where a stale answer only costs a look under it.
    volatile LONG m_lMessageOut = FALSE;

    volatile LONG m_cRef = 1;
    volatile LONG m_bCallInSameThread = TRUE;
    // Frames whose call was posted; read by tests only.
    volatile LONG m_cPostedCalls = 0;
    // Message-only; null when it could not be made. Written at construction only,
    // as are the fields below.
    HWND m_hWnd = nullptr;
    HRESULT m_hrHandOff = S_OK;
    DWORD m_dwOwnerThreadId = 0;
    CHandle m_hOwnerThread;
    HMODULE m_hInstance = nullptr;
};
