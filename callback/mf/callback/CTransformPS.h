#pragma once
// The callback dispatcher: makes the call into the application's callback,
// either on the calling thread or on the thread that created the dispatcher
// (the owning thread), which gets the call through a hidden window and a
// posted message. At most one call is outstanding; a frame that finds the
// dispatcher busy, or whose handed-over call does not finish within the wait,
// is skipped with the result 1 (VDCALBK_ERR_DROP). Frames are never queued.

#include "QxFVCallback.h"
#include "callback/FrameOutcome.h"
#include "util/ComPtr.h"
#include "util/CriticalSection.h"
#include "util/Handle.h"
#include "util/LowAddressBlock.h"
#include "util/ModuleLock.h"

#include <mfobjects.h>
#include <windows.h>

class CBufferLock;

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

    // Either may be null. Only while no call is outstanding.
    void SetCallbacks(IQxVUserCallback* pUserCallback, IQxVUserCallback2* pUserCallback2);

    // TRUE: a frame arriving on another thread is handed to the owning thread.
    // May be called from any thread.
    void SetCallInSameThread(BOOL bCallInSameThread);
    BOOL GetCallInSameThread() const;

    // One frame: the callback's own result, or 1 when the frame was skipped,
    // and why the callback did not see it. The caller holds a reference to
    // the dispatcher for the length of the call.
    CallResult CallReceiveProc(IMFSample* pSample, LONG lWidth, LONG lHeight, LONG lBitCount,
                               LONG lSize, LONG bTopDown);

    // Whether a handed-over call that outlived its wait still has pSample: its
    // callback may yet write into that sample's buffer.
    bool IsHoldingSample(IMFSample* pSample);

    // The call itself, on the current thread. S_OK when no callback is bound.
    CallResult InvokeReceiveProc(IMFSample* pSample, LONG lWidth, LONG lHeight, LONG lBitCount,
                                 LONG lSize, LONG bTopDown);

    // Runs the handed-over call; on the owning thread, from the window procedure.
    void OnCallMessage();

    // Dispatches the call messages still queued for the window (owning thread).
    void ProcessMessages();

    static LRESULT CALLBACK TransformPSWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // A thread is ending: its windows are marked as ending, its orphaned
    // windows go now, while this module's window procedure can still give
    // their module count back, and the calls still queued for its windows
    // are let go. Returns at once when this module has no window and no call
    // is queued.
    static void OnThreadDetach();

    // A handed-over call whose message will never be handled (its owner has
    // ended or is ending, or the post failed): lets go of its sample, the
    // message's reference and its module count; a frame still waiting for
    // it is skipped. Does nothing when no message is out or another taker
    // came first.
    void LetGoOfLostCall();

    // The buffer address in the two forms the callback interfaces take. The
    // 64-bit form is sign-extended on a 32-bit build (0x80000000 becomes
    // 0xFFFFFFFF80000000) and is the pointer's value on a 64-bit build. The
    // 32-bit form keeps the low 32 bits: in a 64-bit process it is handed out
    // only for addresses below 2 GB.
    static LONG AddressToLong(const void* pData);
    static LONGLONG AddressToHyper(const void* pData);

    // S_OK when a call can be handed to the owning thread; else why not (the
    // window or the event could not be made). Without it only the calls on
    // the frame's own thread happen.
    HRESULT HandOffStatus() const { return m_hrHandOff; }

    // For tests: how many frames have posted their call to the owning thread,
    // each then waiting at most the hand-off's bound. A frame skipped at once
    // posts nothing.
    LONG PostedCallsForTesting() const
    {
        return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_cPostedCalls), 0, 0);
    }

    // The hidden window (null when it could not be made) and its thread.
    HWND Window() const { return m_hWnd; }
    DWORD OwnerThreadId() const { return m_dwOwnerThreadId; }

protected:
    virtual ~CTransformPS();

private:
    CTransformPS(const CTransformPS&) = delete;
    CTransformPS& operator=(const CTransformPS&) = delete;

    // The call through IQxVUserCallback, whose LONG carries the frame's
    // address only below 2 GB; a 64-bit process may need the copy there.
    CallResult InvokeLongForm(const CBufferLock& frame, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                              LONG bTopDown);

    // The outstanding call has ended: the dispatcher is idle again.
    void EndCall();
    // A handed-over call has ended with result: wakes its frame's thread or,
    // when that thread gave up, ends the busy state.
    void FinishCall(const CallResult& result);
    CallResult TakeResult();
    // Takes the posted message's reference, sample and module count (moved
    // into *pMessageModule); only one taker wins.
    bool ClaimMessage(ModuleLock* pMessageModule);
    bool OwnerHasEnded() const;
    bool OwnerIsEnding() const;
    // The last reference went on a thread that cannot destroy the window.
    void OrphanWindow();

    ComPtr<IMFSample> m_pSample;
    // The copy of the frame for IQxVUserCallback in a 64-bit process; used by
    // the one outstanding call only.
    CLowAddressBlock m_lowFrame;
    ComPtr<IQxVUserCallback> m_pUserCallback;
    ComPtr<IQxVUserCallback2> m_pUserCallback2;
    // Auto-reset; set when a handed-over call ends while its frame's thread
    // still waits for it, and taken by that thread.
    CHandle m_hCallDone;
    // Held only for short stretches; taken after the transform and callback locks.
    CCritSec m_csPS;
    // The handed-over call's result, written before its frame's thread is woken.
    CallResult m_result{ E_FAIL };
    volatile LONG m_cRef = 1;
    LONG m_lWidth = 0;
    LONG m_lHeight = 0;
    LONG m_lBitCount = 0;
    LONG m_lSize = 0;
    LONG m_bTopDown = 0;
    // Message-only; null when it could not be made.
    HWND m_hWnd = nullptr;
    // Written at construction only.
    HRESULT m_hrHandOff = S_OK;
    DWORD m_dwOwnerThreadId = 0;
    CHandle m_hOwnerThread;
    HMODULE m_hInstance = nullptr;
    volatile LONG m_bCallInSameThread = TRUE;
    // Under m_csPS: a call is outstanding (direct or handed over).
    BOOL m_bBusy = FALSE;
    // Under m_csPS, identity only: the sample of the outstanding hand-off.
    IMFSample* m_pCallSample = nullptr;
    // The frame's thread waits for the handed-over call. Cleared by one
    // interlocked exchange, by the thread that gives up or the call that ends.
    volatile LONG m_lWaiting = FALSE;
    // A posted call message holds a reference, m_pSample and a module count
    // until it is claimed: by its dispatch, or when it can never be handled.
    volatile LONG m_lMessageOut = FALSE;
    // Frames whose call was posted; read by tests only.
    volatile LONG m_cPostedCalls = 0;
    // The posted message's module count, moved in at the post and out by the
    // one taker.
    ModuleLock m_messageModule{ ModuleLock::Empty };
};
