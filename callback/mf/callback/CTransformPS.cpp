#include "callback/CTransformPS.h"

#include "diagnostics/Trace.h"
#include "Module.h"
#include "util/ModuleLock.h"
#include "util/BufferLock.h"

#include <cstring>
#include <utility>

namespace
{
HRESULT LastErrorResult()
{
    const DWORD dwError = GetLastError();
    return dwError != ERROR_SUCCESS ? HRESULT_FROM_WIN32(dwError) : E_FAIL;
}

const char kClassName[] = "CTransformPS APC class";
const char kWindowTitle[] = "CTransformPS APC";
const DWORD kHandOffWaitMs = 500;

// Posted to a window whose dispatcher is gone: the owning thread destroys it.
const UINT WM_TRANSFORMPS_DESTROY = WM_USER + 1001;
// GWLP_USERDATA of such a window: it holds one module count. The window never
// holds the dispatcher's address, so it may outlive it.
const LONG_PTR kOrphanHoldsModule = 1;

// What a thread's end may have to sweep: windows left behind by dispatchers,
// and call messages still queued. Every other thread's end costs one read.
// Every window of the module counts: an owner's end marks its windows even
// when none is orphaned yet, since another thread may orphan one just then.
volatile LONG g_cOrphanWindows = 0;
volatile LONG g_cQueuedCalls = 0;
volatile LONG g_cWindows = 0;

bool AnyWindowWork()
{
    return InterlockedCompareExchange(&g_cWindows, 0, 0) != 0
           || InterlockedCompareExchange(&g_cOrphanWindows, 0, 0) != 0
           || InterlockedCompareExchange(&g_cQueuedCalls, 0, 0) != 0;
}

// Registration and window creation on one side and unregistration on the
// other are one step each for every thread of the module, so a dispatcher
// made while another one goes away never finds its class unregistered
// between the look-up and the creation of its window.
CCritSec& WindowClassLock()
{
    static CCritSec s_csWindowClass;
    return s_csWindowClass;
}

// The module's windows and their threads: a thread's end sweeps its own. The
// system lists message-only windows only by a search that another thread's
// window, destroyed meanwhile, can cut short. The list's lock is held for the
// list alone, never across a call into the system: a thread's end takes it
// under the loader lock.
struct WindowEntry
{
    HWND hWnd;
    DWORD dwThreadId;
    WindowEntry* pNext;
};
WindowEntry* g_pWindows = nullptr;

CCritSec& WindowListLock()
{
    static CCritSec s_csWindowList;
    return s_csWindowList;
}

WindowEntry* NewWindowEntry()
{
    return static_cast<WindowEntry*>(HeapAlloc(GetProcessHeap(), 0, sizeof(WindowEntry)));
}

void FreeWindowEntry(WindowEntry* pEntry)
{
    HeapFree(GetProcessHeap(), 0, pEntry);
}

void ForgetWindow(HWND hWnd)
{
    WindowEntry* pForgotten = nullptr;
    {
        CAutoLock lock(WindowListLock());
        for (WindowEntry** ppEntry = &g_pWindows; *ppEntry; ppEntry = &(*ppEntry)->pNext)
        {
            if ((*ppEntry)->hWnd != hWnd) continue;
            pForgotten = *ppEntry;
            *ppEntry = pForgotten->pNext;
            InterlockedDecrement(&g_cWindows);
            break;
        }
    }
    if (pForgotten) FreeWindowEntry(pForgotten);
}

void RememberWindow(WindowEntry* pEntry, HWND hWnd)
{
    CAutoLock lock(WindowListLock());
    *pEntry = { hWnd, GetCurrentThreadId(), g_pWindows };
    g_pWindows = pEntry;
    InterlockedIncrement(&g_cWindows);
}

// A message-only window: it needs no desktop, so a service, a session without
// one or a prefix without a display driver can still hand calls over.
// *phr: why it could not be made.
HWND CreateDispatcherWindow(HMODULE hInstance, HRESULT* phr)
{
    CAutoLock lock(WindowClassLock());
    WindowEntry* pEntry = NewWindowEntry();
    if (!pEntry)
    {
        *phr = E_OUTOFMEMORY;
        return nullptr;
    }
    WNDCLASSA wc = {};
    if (!GetClassInfoA(hInstance, kClassName, &wc))
    {
        wc = {};
        wc.lpfnWndProc = &CTransformPS::TransformPSWndProc;
        wc.hInstance = hInstance;
        wc.lpszClassName = kClassName;
        // A failure shows in CreateWindowExA.
        RegisterClassA(&wc);
    }
    SetLastError(ERROR_SUCCESS);
    const HWND hWnd = CreateWindowExA(0, kClassName, kWindowTitle, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      hInstance, nullptr);
    *phr = hWnd ? S_OK : LastErrorResult();
    if (!hWnd)
    {
        FreeWindowEntry(pEntry);
        return nullptr;
    }
    RememberWindow(pEntry, hWnd);
    return hWnd;
}

// Refused by the system while any window still uses the class.
void UnregisterDispatcherClass(HINSTANCE hInstance)
{
    CAutoLock lock(WindowClassLock());
    UnregisterClassA(kClassName, hInstance);
}

// Another module may register a class of the same name: a window is ours
// only when this module made it.
bool IsDispatcherWindow(HWND hWnd)
{
    if (reinterpret_cast<HMODULE>(GetWindowLongPtrA(hWnd, GWLP_HINSTANCE)) != g_hModule) return false;
    char className[sizeof(kClassName) + 1] = {};
    return GetClassNameA(hWnd, className, sizeof(className)) && lstrcmpA(className, kClassName) == 0;
}

// The window holds a module count until it is destroyed. False when the
// window went with its thread already.
bool HoldForOrphan(HWND hWnd)
{
    ModuleLock::Increment();
    InterlockedIncrement(&g_cOrphanWindows);
    SetLastError(ERROR_SUCCESS);
    if (SetWindowLongPtrA(hWnd, GWLP_USERDATA, kOrphanHoldsModule) != 0 || GetLastError() == ERROR_SUCCESS)
        return true;
    InterlockedDecrement(&g_cOrphanWindows);
    ModuleLock::Decrement();
    return false;
}

// Takes the module count an orphaned window holds; the caller gives it back.
// Setting the window word returns the old value in one step, so only one
// taker gets it.
bool TakeOrphanHold(HWND hWnd)
{
    if (SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0) != kOrphanHoldsModule) return false;
    InterlockedDecrement(&g_cOrphanWindows);
    return true;
}

void DestroyOrphanWindow(HWND hWnd)
{
    if (!TakeOrphanHold(hWnd)) return;
    // Declared first: the count goes back only after the class is gone too.
    ModuleLock orphanLock(ModuleLock::Adopt);
    HINSTANCE hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hWnd, GWLP_HINSTANCE));
    DestroyWindow(hWnd);
    UnregisterDispatcherClass(hInstance);
}

// One window of the ending thread: the calls queued for it are let go, and
// an orphan goes now.
void SweepWindowOfEndingThread(HWND hWnd)
{
    MSG msg;
    while (PeekMessageA(&msg, hWnd, WM_TRANSFORMPS_CALL, WM_TRANSFORMPS_CALL, PM_REMOVE))
    {
        if (msg.lParam) reinterpret_cast<CTransformPS*>(msg.lParam)->LetGoOfLostCall();
    }
    DestroyOrphanWindow(hWnd);
}

// The ending thread's windows of this module: its end would take them away
// without a WM_NCDESTROY, and the calls queued for them without a dispatch.
void SweepWindowsOfEndingThread()
{
    const DWORD dwThread = GetCurrentThreadId();
    WindowEntry* pEnding = nullptr;
    {
        CAutoLock lock(WindowListLock());
        for (WindowEntry** ppEntry = &g_pWindows; *ppEntry;)
        {
            WindowEntry* pEntry = *ppEntry;
            if (pEntry->dwThreadId != dwThread)
            {
                ppEntry = &pEntry->pNext;
                continue;
            }
            *ppEntry = pEntry->pNext;
            pEntry->pNext = pEnding;
            pEnding = pEntry;
            InterlockedDecrement(&g_cWindows);
        }
    }
    while (pEnding)
    {
        WindowEntry* pEntry = pEnding;
        pEnding = pEntry->pNext;
        // A handle of a window the system took without a word may have been reused since.
        const HWND hWnd = pEntry->hWnd;
        if (GetWindowThreadProcessId(hWnd, nullptr) == dwThread && IsDispatcherWindow(hWnd)) SweepWindowOfEndingThread(hWnd);
        FreeWindowEntry(pEntry);
    }
}
}

CTransformPS::CTransformPS(HMODULE hInstance)
{
    // Without the event or the window no call can be handed to this thread;
    // the callback still runs on the frame's own thread.
    m_hCallDone.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!m_hCallDone) m_hrHandOff = LastErrorResult();
    m_dwOwnerThreadId = GetCurrentThreadId();
    // A real handle, so that an ended owner is told apart from a reused id.
    HANDLE hOwnerThread = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &hOwnerThread, SYNCHRONIZE,
                        FALSE, 0))
        m_hOwnerThread.Reset(hOwnerThread);
    m_hInstance = hInstance;
    HRESULT hrWindow = S_OK;
    m_hWnd = CreateDispatcherWindow(hInstance, &hrWindow);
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
    else if (m_hWnd)
    {
        OrphanWindow();
    }
    UnregisterDispatcherClass(m_hInstance);
}

void CTransformPS::OrphanWindow()
{
    // An ended owner dispatches nothing any more: its window, if the system
    // has not taken it yet, can never run this module's code.
    if (OwnerHasEnded()) return;

    // Only the owning thread can destroy the window, and its window procedure
    // is in this module: the module stays loaded until the window is gone.
    if (!HoldForOrphan(m_hWnd)) return;
    // Should the post fail, the window keeps the count until it is destroyed.
    PostMessageA(m_hWnd, WM_TRANSFORMPS_DESTROY, 0, 0);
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

void CTransformPS::SetCallInSameThread(BOOL bCallInSameThread)
{
    InterlockedExchange(&m_bCallInSameThread, bCallInSameThread ? TRUE : FALSE);
}

BOOL CTransformPS::GetCallInSameThread() const
{
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_bCallInSameThread), 0, 0);
}

CallResult CTransformPS::CallReceiveProc(IMFSample* pSample, LONG lWidth, LONG lHeight, LONG lBitCount,
                                         LONG lSize, LONG bTopDown)
{
    if (!pSample) return { E_POINTER };

    const bool bDirect = GetCurrentThreadId() == m_dwOwnerThreadId || !GetCallInSameThread();
    {
        // A busy dispatcher skips the frame at once, without asking whether
        // its owner still lives (a round trip to the system on every skipped
        // frame): a call queued for an owner that ends is let go when the
        // thread ends, and at the latest when the dispatcher is let go of.
        CAutoLock lock(m_csPS);
        if (m_bBusy || (!bDirect && FAILED(m_hrHandOff)))
            return { VDCALBK_ERR_DROP, m_bBusy ? FrameFate::CallbackBusy : FrameFate::NotHandedOver };
        m_bBusy = TRUE;
        AddRef();  // the direct call's, or the message's
        if (!bDirect)
        {
            m_pSample = pSample;
            m_pCallSample = pSample;
            m_lWidth = lWidth;
            m_lHeight = lHeight;
            m_lBitCount = lBitCount;
            m_lSize = lSize;
            m_bTopDown = bTopDown;
            m_result = { E_FAIL };
            InterlockedExchange(&m_lWaiting, TRUE);
            // The message, once posted, holds the module until it is handled.
            m_messageModule = ModuleLock();
            InterlockedIncrement(&g_cQueuedCalls);
            InterlockedExchange(&m_lMessageOut, TRUE);
        }
    }

    if (bDirect)
    {
        const CallResult result = InvokeReceiveProc(pSample, lWidth, lHeight, lBitCount, lSize, bTopDown);
        EndCall();
        Release();
        return result;
    }

    const bool bPosted = PostMessageA(m_hWnd, WM_TRANSFORMPS_CALL, 0, reinterpret_cast<LPARAM>(this)) != FALSE;
    if (bPosted) InterlockedIncrement(&m_cPostedCalls);
    if (bPosted && WaitForSingleObject(m_hCallDone.Get(), kHandOffWaitMs) == WAIT_OBJECT_0) return TakeResult();
    // Whoever clears the flag first decides: this thread gives up, and the
    // late call keeps its sample and its reference and ends the busy state.
    if (!InterlockedExchange(&m_lWaiting, FALSE))
    {
        // The call ended just now and is setting the event: take its signal.
        WaitForSingleObject(m_hCallDone.Get(), INFINITE);
        return TakeResult();
    }
    // A message that was never posted, or whose owner has ended, is never
    // handled: its call goes now instead of pinning the dispatcher.
    const bool bOwnerEnded = OwnerHasEnded() || OwnerIsEnding();
    const FrameFate fate = bOwnerEnded ? FrameFate::OwnerEnded : !bPosted ? FrameFate::NotHandedOver : FrameFate::WaitedOut;
    if (!bPosted || bOwnerEnded) LetGoOfLostCall();
    return { VDCALBK_ERR_DROP, fate };
}

CallResult CTransformPS::TakeResult()
{
    // Written before the event was set; no other call can start meanwhile.
    const CallResult result = m_result;
    EndCall();
    return result;
}

CallResult CTransformPS::InvokeReceiveProc(IMFSample* pSample, LONG lWidth, LONG lHeight, LONG lBitCount,
                                           LONG lSize, LONG bTopDown)
{
    if (!m_pUserCallback && !m_pUserCallback2) return { S_OK };
    if (!pSample) return { E_POINTER };

    // Held for the call: the callback writes only into a sample this call owns a reference to.
    ComPtr<IMFSample> pHeld(pSample);
    ComPtr<IMFMediaBuffer> pBuffer;
    HRESULT hr = pHeld->ConvertToContiguousBuffer(pBuffer.put());
    if (FAILED(hr)) return { hr };
    CBufferLock bufferLock(pBuffer.Get());
    hr = bufferLock.Lock();
    if (FAILED(hr)) return { hr };

    if (m_pUserCallback) return InvokeLongForm(bufferLock, lWidth, lHeight, lBitCount, lSize, bTopDown);
    return { m_pUserCallback2->ReceiveProc(AddressToHyper(bufferLock.Data()), lWidth, lHeight, lBitCount, lSize,
                                           bTopDown) };
}

bool CTransformPS::ClaimMessage(ModuleLock* pMessageModule)
{
    if (!InterlockedExchange(&m_lMessageOut, FALSE)) return false;
    InterlockedDecrement(&g_cQueuedCalls);
    *pMessageModule = std::move(m_messageModule);
    return true;
}

CallResult CTransformPS::InvokeLongForm(const CBufferLock& frame, LONG lWidth, LONG lHeight, LONG lBitCount,
                                        LONG lSize, LONG bTopDown)
{
    if (sizeof(void*) == 4 || CLowAddressBlock::Fits(frame.Data()))
        return { m_pUserCallback->ReceiveProc(AddressToLong(frame.Data()), lWidth, lHeight, lBitCount, lSize,
                                              bTopDown) };

    // A LONG cannot carry this address, and a truncated one would let the
    // application write into unrelated memory: it works on a copy below 2 GB,
    // which goes back into the frame afterwards.
    const SIZE_T cbFrame = frame.MaxLength();
    const SIZE_T cbBlock = lSize > 0 && static_cast<SIZE_T>(lSize) > cbFrame ? static_cast<SIZE_T>(lSize) : cbFrame;
    if (FAILED(m_lowFrame.Reserve(cbBlock))) return { S_OK, FrameFate::NoLowMemory };
    std::memcpy(m_lowFrame.Data(), frame.Data(), cbFrame);
    const HRESULT hr = m_pUserCallback->ReceiveProc(AddressToLong(m_lowFrame.Data()), lWidth, lHeight, lBitCount,
                                                    lSize, bTopDown);
    std::memcpy(frame.Data(), m_lowFrame.Data(), cbFrame);
    return { hr };
}

void CTransformPS::OnCallMessage()
{
    // A message whose call was let go already, or one nobody posted, runs nothing.
    // The message's module count, given back after everything below,
    // the last release of the dispatcher included.
    ModuleLock messageModule(ModuleLock::Empty);
    if (!ClaimMessage(&messageModule)) return;

    CallResult result{ E_FAIL };
    {
        ComPtr<IMFSample> pSample;
        LONG lWidth, lHeight, lBitCount, lSize, bTopDown;
        bool bBound;
        {
            CAutoLock lock(m_csPS);
            pSample = std::move(m_pSample);
            lWidth = m_lWidth;
            lHeight = m_lHeight;
            lBitCount = m_lBitCount;
            lSize = m_lSize;
            bTopDown = m_bTopDown;
            bBound = m_pUserCallback || m_pUserCallback2;
        }
        if (pSample && bBound)
            result = InvokeReceiveProc(pSample.Get(), lWidth, lHeight, lBitCount, lSize, bTopDown);
        // The sample goes back before the frame's thread learns the result.
    }
    FinishCall(result);
    Release();  // the message's reference
}

void CTransformPS::LetGoOfLostCall()
{
    ModuleLock messageModule(ModuleLock::Empty);
    if (!ClaimMessage(&messageModule)) return;
    {
        ComPtr<IMFSample> pSample;
        CAutoLock lock(m_csPS);
        pSample = std::move(m_pSample);
    }
    // A frame still waiting for the call is skipped.
    FinishCall({ VDCALBK_ERR_DROP, FrameFate::OwnerEnded });
    Release();  // the message's reference
}

void CTransformPS::FinishCall(const CallResult& result)
{
    m_result = result;
    // The waiting thread, if it still waits, reads the result and ends the call.
    if (InterlockedExchange(&m_lWaiting, FALSE)) SetEvent(m_hCallDone.Get());
    else EndCall();
}

void CTransformPS::EndCall()
{
    CAutoLock lock(m_csPS);
    m_bBusy = FALSE;
    m_pCallSample = nullptr;
}

bool CTransformPS::IsHoldingSample(IMFSample* pSample)
{
    CAutoLock lock(m_csPS);
    return pSample && m_bBusy && m_pCallSample == pSample;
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
    switch (uMsg)
    {
    case WM_TRANSFORMPS_CALL:
        if (lParam) reinterpret_cast<CTransformPS*>(lParam)->OnCallMessage();
        return 0;
    case WM_TRANSFORMPS_DESTROY:
        DestroyOrphanWindow(hWnd);
        return 0;
    case WM_NCDESTROY:
    {
        ForgetWindow(hWnd);
        // An orphan destroyed some other way (its thread ended) gives its count back here.
        if (!TakeOrphanHold(hWnd)) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
        ModuleLock orphanLock(ModuleLock::Adopt);
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

void CTransformPS::OnThreadDetach()
{
    // Under the loader lock, on every thread of the host: nothing to do for
    // most of them.
    if (!AnyWindowWork()) return;
    SweepWindowsOfEndingThread();
}

LONG CTransformPS::AddressToLong(const void* pData)
{
    return static_cast<LONG>(reinterpret_cast<INT_PTR>(pData));
}

LONGLONG CTransformPS::AddressToHyper(const void* pData)
{
    // INT_PTR is signed and pointer-sized: widening it sign-extends a 32-bit
    // address and keeps a 64-bit one as it is.
    return static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(pData));
}
