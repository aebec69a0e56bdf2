#include "callback/CTransformPS.h"

#include "callback/CDispatcherWindows.h"
#include "callback/ReceiveProcAddress.h"
#include "diagnostics/Trace.h"

#include <cstring>
#include <utility>

namespace
{
const DWORD kHandOffWaitMs = 500;
}

CTransformPS::CTransformPS(HMODULE hInstance)
{
    // Without the wake-up or the window no call can be handed to this thread;
    // the callback still runs on the frame's own thread.
    m_hrHandOff = m_callDone.Status();
    m_dwOwnerThreadId = GetCurrentThreadId();
    // A real handle, so that an ended owner is told apart from a reused id.
    HANDLE hOwnerThread = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &hOwnerThread, SYNCHRONIZE,
                        FALSE, 0))
        m_hOwnerThread.Reset(hOwnerThread);
    m_hInstance = hInstance;
    HRESULT hrWindow = S_OK;
    m_hWnd = CDispatcherWindows::Create(hInstance, &TransformPSWndProc, &hrWindow);
    if (SUCCEEDED(m_hrHandOff)) m_hrHandOff = hrWindow;
}

CTransformPS::~CTransformPS()
{
    m_pUserCallback.Reset();
    m_pUserCallback2.Reset();
    if (m_hWnd && GetCurrentThreadId() == m_dwOwnerThreadId)
    {
        ProcessMessages();
        DestroyWindow(m_hWnd);
    }
    // An ended owner dispatches nothing any more: its window, if the system
    // has not taken it yet, can never run this module's code.
    else if (m_hWnd && !OwnerHasEnded())
    {
        CDispatcherWindows::LeaveBehind(m_hWnd);
    }
    CDispatcherWindows::UnregisterWindowClass(m_hInstance);
}

// The owner's end has taken its windows already: a call posted now is never
// handled.
bool CTransformPS::OwnerIsEnding() const
{
    return !IsWindow(m_hWnd);
}

bool CTransformPS::OwnerHasEnded() const
{
    return m_hOwnerThread && WaitForSingleObject(m_hOwnerThread.Get(), 0) == WAIT_OBJECT_0;
}

ULONG CTransformPS::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG CTransformPS::Release()
{
    // A call whose owner has ended would keep the dispatcher, its callback
    // object and its frame for good. The owner itself has not ended; it
    // releases after every handed-over call and must not pay for the look.
    if (GetCurrentThreadId() != m_dwOwnerThreadId && InterlockedCompareExchange(&m_lMessageOut, 0, 0)
        && OwnerHasEnded())
        LetGoOfLostCall();
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return static_cast<ULONG>(cRef);
}

void CTransformPS::SetCallbacks(IQxVUserCallback* pUserCallback, IQxVUserCallback2* pUserCallback2)
{
    if (m_pUserCallback.Get() != pUserCallback) m_pUserCallback = pUserCallback;
    if (m_pUserCallback2.Get() != pUserCallback2) m_pUserCallback2 = pUserCallback2;
}

void CTransformPS::Shutdown()
{
    ComPtr<IMFSample> pWithdrawn;
    Unbound unbound;
    CAutoLock lock(m_csPS);
    m_bShutDown = true;
    // A frame still waiting for it finds it withdrawn when its wait ends.
    if (m_state == CallState::Queued)
    {
        m_state = CallState::Withdrawn;
        m_call = ReceiveProcCall();
        pWithdrawn = std::move(m_pSample);
    }
    if (m_state == CallState::Running || m_state == CallState::Direct) return;
    unbound.pUserCallback = std::move(m_pUserCallback);
    unbound.pUserCallback2 = std::move(m_pUserCallback2);
}

void CTransformPS::SetCallInSameThread(BOOL bCallInSameThread)
{
    InterlockedExchange(&m_bCallInSameThread, bCallInSameThread ? TRUE : FALSE);
}

BOOL CTransformPS::GetCallInSameThread() const
{
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_bCallInSameThread), 0, 0);
}

CallResult CTransformPS::CallReceiveProc(const ReceiveProcCall& call)
{
    if (!call.pSample || !call.pData) return { E_POINTER };

    const bool bDirect = GetCurrentThreadId() == m_dwOwnerThreadId || !GetCallInSameThread();
    {
        // A busy dispatcher skips the frame at once, without asking whether
        // its owner still lives (a round trip to the system on every skipped
        // frame): a call queued for an owner that ends is let go when the
        // thread ends, and at the latest when the dispatcher is let go of.
        CAutoLock lock(m_csPS);
        if (m_state != CallState::Idle || (!bDirect && FAILED(m_hrHandOff)))
            return { VDCALBK_ERR_DROP, m_state != CallState::Idle ? FrameFate::CallbackBusy : FrameFate::NotHandedOver };
        AddRef();  // the direct call's, or the message's
        if (bDirect)
        {
            m_state = CallState::Direct;
        }
        else
        {
            m_state = CallState::Queued;
            m_call = call;
            m_pSample = call.pSample;
            m_bWaiting = true;
            // The message, once posted, holds the module until it leaves the queue.
            m_messageModule = ModuleLock();
            CDispatcherWindows::CallQueued();
            InterlockedExchange(&m_lMessageOut, TRUE);
        }
    }
    if (!bDirect) return HandOver();

    const CallResult result = InvokeReceiveProc(call);
    EndCall();
    Release();
    return result;
}

CallResult CTransformPS::HandOver()
{
    const bool bPosted = PostMessageA(m_hWnd, WM_TRANSFORMPS_CALL, 0, reinterpret_cast<LPARAM>(this)) != FALSE;
    if (bPosted) InterlockedIncrement(&m_cPostedCalls);
    if (bPosted && m_callDone.Wait(kHandOffWaitMs)) return TakeAnswer();
    return GiveUpWaiting(bPosted);
}

CallResult CTransformPS::GiveUpWaiting(bool bPosted)
{
    bool bAnswered = false;
    {
        ComPtr<IMFSample> pWithdrawn;
        CAutoLock lock(m_csPS);
        bAnswered = m_state == CallState::Answered;
        if (!bAnswered) m_bWaiting = false;
        // Not begun: it never will be. Its frame is dropped, and the message,
        // when its owner takes it, ends the busy state. Begun: it runs to its
        // end, keeping its sample, and ends the busy state then.
        if (m_state == CallState::Queued)
        {
            m_state = CallState::Withdrawn;
            m_call = ReceiveProcCall();
            pWithdrawn = std::move(m_pSample);
        }
    }
    // The call ended just now and is setting the signal: take it, or the
    // next frame's wait would end at once.
    if (bAnswered)
    {
        m_callDone.Wait(INFINITE);
        return TakeAnswer();
    }
    // A message that was never posted, or whose owner has ended, is never
    // handled: it goes now instead of pinning the dispatcher.
    const bool bOwnerEnded = OwnerHasEnded() || OwnerIsEnding();
    const FrameFate fate = bOwnerEnded ? FrameFate::OwnerEnded : !bPosted ? FrameFate::NotHandedOver : FrameFate::WaitedOut;
    if (!bPosted || bOwnerEnded) LetGoOfLostCall();
    return { VDCALBK_ERR_DROP, fate };
}

CallResult CTransformPS::TakeAnswer()
{
    // Written before the signal was set; no other call can start meanwhile.
    const CallResult result = m_result;
    EndCall();
    return result;
}

CallResult CTransformPS::InvokeReceiveProc(const ReceiveProcCall& call)
{
    if (m_pUserCallback) return InvokeLongForm(call);
    if (!m_pUserCallback2) return { S_OK };
    return { m_pUserCallback2->ReceiveProc(AddressToHyper(call.pData), call.lWidth, call.lHeight, call.lBitCount,
                                           call.lSize, call.bTopDown) };
}

CallResult CTransformPS::InvokeLongForm(const ReceiveProcCall& call)
{
    if (sizeof(void*) == 4 || CLowAddressBlock::Fits(call.pData))
        return { m_pUserCallback->ReceiveProc(AddressToLong(call.pData), call.lWidth, call.lHeight, call.lBitCount,
                                              call.lSize, call.bTopDown) };

    // A LONG cannot carry this address, and a truncated one would let the
    // application write into unrelated memory: it works on a copy below 2 GB,
    // which goes back into the frame afterwards.
    const SIZE_T cbFrame = call.lSize > 0 ? static_cast<SIZE_T>(call.lSize) : 0;
    if (FAILED(m_lowFrame.Reserve(cbFrame ? cbFrame : 1))) return { S_OK, FrameFate::NoLowMemory };
    std::memcpy(m_lowFrame.Data(), call.pData, cbFrame);
    const HRESULT hr = m_pUserCallback->ReceiveProc(AddressToLong(m_lowFrame.Data()), call.lWidth, call.lHeight,
                                                    call.lBitCount, call.lSize, call.bTopDown);
    std::memcpy(call.pData, m_lowFrame.Data(), cbFrame);
    return { hr };
}

bool CTransformPS::TakeMessageLocked(ModuleLock* pMessageModule)
{
    if (!m_lMessageOut) return false;
    InterlockedExchange(&m_lMessageOut, FALSE);
    CDispatcherWindows::CallTaken();
    *pMessageModule = std::move(m_messageModule);
    return true;
}

void CTransformPS::OnCallMessage()
{
    // The message's module count, given back after everything below, the
    // last release of the dispatcher included.
    ModuleLock messageModule(ModuleLock::Empty);
    Unbound unbound;
    ReceiveProcCall call;
    ComPtr<IMFSample> pSample;
    bool bRun = false;
    bool bBound = false;
    bool bWake = false;
    {
        CAutoLock lock(m_csPS);
        // A message whose call was let go already, or one nobody posted, runs nothing.
        if (!TakeMessageLocked(&messageModule)) return;
        // Withdrawn when its wait ended (or its holder let go) before this:
        // the application never sees it.
        if (m_state == CallState::Withdrawn)
        {
            bWake = FinishCallLocked({ VDCALBK_ERR_DROP, FrameFate::WaitedOut }, &unbound);
        }
        else
        {
            m_state = CallState::Running;
            bRun = true;
            call = m_call;
            pSample = std::move(m_pSample);
            bBound = m_pUserCallback || m_pUserCallback2;
        }
    }
    if (bRun)
    {
        CallResult result{ E_FAIL };
        if (bBound) result = InvokeReceiveProc(call);
        // The sample goes back before the frame's thread learns the result.
        pSample.Reset();
        CAutoLock lock(m_csPS);
        bWake = FinishCallLocked(result, &unbound);
    }
    if (bWake) m_callDone.Set();
    Release();  // the message's reference
}

void CTransformPS::LetGoOfLostCall()
{
    ModuleLock messageModule(ModuleLock::Empty);
    Unbound unbound;
    ComPtr<IMFSample> pSample;
    bool bWake = false;
    {
        CAutoLock lock(m_csPS);
        if (!TakeMessageLocked(&messageModule)) return;
        m_call = ReceiveProcCall();
        pSample = std::move(m_pSample);
        // A frame still waiting for the call is skipped.
        bWake = FinishCallLocked({ VDCALBK_ERR_DROP, FrameFate::OwnerEnded }, &unbound);
    }
    if (bWake) m_callDone.Set();
    Release();  // the message's reference
}

bool CTransformPS::FinishCallLocked(const CallResult& result, Unbound* pUnbound)
{
    if (!m_bWaiting)
    {
        EndCallLocked(pUnbound);
        return false;
    }
    m_result = result;
    m_state = CallState::Answered;
    return true;
}

void CTransformPS::EndCallLocked(Unbound* pUnbound)
{
    m_state = CallState::Idle;
    m_bWaiting = false;
    m_call = ReceiveProcCall();
    if (!m_bShutDown) return;
    pUnbound->pUserCallback = std::move(m_pUserCallback);
    pUnbound->pUserCallback2 = std::move(m_pUserCallback2);
}

void CTransformPS::EndCall()
{
    Unbound unbound;
    CAutoLock lock(m_csPS);
    EndCallLocked(&unbound);
}

bool CTransformPS::IsHoldingSample(IMFSample* pSample)
{
    CAutoLock lock(m_csPS);
    return pSample && m_state == CallState::Running && m_call.pSample == pSample;
}

void CTransformPS::ProcessMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, m_hWnd, WM_TRANSFORMPS_CALL, WM_TRANSFORMPS_CALL, PM_REMOVE))
    {
        Trace("\nCTransformPS.ProcessMessages: found message=%s", GetMessageName(msg.message));
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LRESULT CALLBACK CTransformPS::TransformPSWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_TRANSFORMPS_CALL)
    {
        if (lParam) reinterpret_cast<CTransformPS*>(lParam)->OnCallMessage();
        return 0;
    }
    LRESULT lResult = 0;
    if (CDispatcherWindows::OnWindowMessage(hWnd, uMsg, wParam, lParam, &lResult)) return lResult;
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
