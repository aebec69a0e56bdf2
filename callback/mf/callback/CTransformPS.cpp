#include "callback/CTransformPS.h"

#include "diagnostics/Trace.h"
#include "mf/BaseObject.h"
#include "util/BufferLock.h"

#include <cstring>
#include <utility>

namespace
{
const char kClassName[] = "CTransformPS APC class";
const char kWindowTitle[] = "CTransformPS APC";
const DWORD kHandOffWaitMs = 500;

// Posted to a window whose dispatcher is gone: the owning thread destroys it.
const UINT WM_TRANSFORMPS_DESTROY = WM_USER + 1001;
// GWLP_USERDATA of such a window: it holds one count of g_serverLocks. The
// window never holds the dispatcher's address, so it may outlive it.
const LONG_PTR kOrphanHoldsModule = 1;

// Registration and window creation on one side and unregistration on the
// other are one step each for every thread of the module, so a dispatcher
// made while another one goes away never finds its class unregistered
// between the look-up and the creation of its window.
CCritSec& WindowClassLock()
{
    static CCritSec s_csWindowClass;
    return s_csWindowClass;
}

HWND CreateDispatcherWindow(HMODULE hInstance)
{
    CAutoLock lock(WindowClassLock());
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
    return CreateWindowExA(0, kClassName, kWindowTitle, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, hInstance, nullptr);
}

// Refused by the system while any window still uses the class.
void UnregisterDispatcherClass(HINSTANCE hInstance)
{
    CAutoLock lock(WindowClassLock());
    UnregisterClassA(kClassName, hInstance);
}

// Takes the module count an orphaned window holds. Setting the window word
// returns the old value in one step, so only one taker gets it.
bool TakeOrphanCount(HWND hWnd)
{
    return SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0) == kOrphanHoldsModule;
}

void DestroyOrphanWindow(HWND hWnd)
{
    // Taken first, so the count goes back only after the class is gone too.
    if (!TakeOrphanCount(hWnd)) return;
    HINSTANCE hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hWnd, GWLP_HINSTANCE));
    DestroyWindow(hWnd);
    UnregisterDispatcherClass(hInstance);
    InterlockedDecrement(&g_serverLocks);
}

// Destroys the current thread's orphaned windows, which its end would
// otherwise take away without a WM_NCDESTROY.
BOOL CALLBACK DestroyOrphanOfThread(HWND hWnd, LPARAM /*lParam*/)
{
    char className[sizeof(kClassName) + 1] = {};
    if (GetClassNameA(hWnd, className, sizeof(className)) && lstrcmpA(className, kClassName) == 0)
        DestroyOrphanWindow(hWnd);
    return TRUE;
}
}

CTransformPS::CTransformPS(HMODULE hInstance)
{
    // Without the event or the window every frame is skipped.
    m_hCallDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_dwOwnerThreadId = GetCurrentThreadId();
    // A real handle, so that an ended owner is told apart from a reused id.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &m_hOwnerThread,
                         SYNCHRONIZE, FALSE, 0))
        m_hOwnerThread = nullptr;
    m_hInstance = hInstance;
    m_hWnd = CreateDispatcherWindow(hInstance);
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
    if (m_hCallDone) CloseHandle(m_hCallDone);
    if (m_hOwnerThread) CloseHandle(m_hOwnerThread);
}

void CTransformPS::OrphanWindow()
{
    // An ended owner dispatches nothing any more: its window, if the system
    // has not taken it yet, can never run this module's code.
    if (m_hOwnerThread && WaitForSingleObject(m_hOwnerThread, 0) != WAIT_TIMEOUT) return;

    // Only the owning thread can destroy the window, and its window procedure
    // is in this module: the module stays loaded until the window is gone.
    InterlockedIncrement(&g_serverLocks);
    SetLastError(ERROR_SUCCESS);
    if (SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, kOrphanHoldsModule) == 0 && GetLastError() != ERROR_SUCCESS)
    {
        // The window went with its thread already.
        InterlockedDecrement(&g_serverLocks);
        return;
    }
    // Should the post fail, the window keeps the count until it is destroyed.
    PostMessageA(m_hWnd, WM_TRANSFORMPS_DESTROY, 0, 0);
}

ULONG CTransformPS::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG CTransformPS::Release()
{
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

HRESULT CTransformPS::CallReceiveProc(IMFSample* pSample, LONG lWidth, LONG lHeight, LONG lBitCount,
                                      LONG lSize, LONG bTopDown)
{
    if (!pSample) return E_POINTER;

    const bool bDirect = GetCurrentThreadId() == m_dwOwnerThreadId || !GetCallInSameThread();
    {
        CAutoLock lock(m_csPS);
        if (m_bBusy || !m_hCallDone || !m_hWnd) return VDCALBK_ERR_DROP;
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
            m_hrResult = E_FAIL;
            InterlockedExchange(&m_lWaiting, TRUE);
        }
    }

    if (bDirect)
    {
        const HRESULT hr = InvokeReceiveProc(pSample, lWidth, lHeight, lBitCount, lSize, bTopDown);
        EndCall();
        Release();
        return hr;
    }

    // The result of the post is not examined: a lost message shows as a call
    // that never ends.
    PostMessageA(m_hWnd, WM_TRANSFORMPS_CALL, 0, reinterpret_cast<LPARAM>(this));
    if (WaitForSingleObject(m_hCallDone, kHandOffWaitMs) != WAIT_OBJECT_0)
    {
        // Whoever clears the flag first decides: this thread gives up, and the
        // late call keeps its sample and its reference and ends the busy state.
        if (InterlockedExchange(&m_lWaiting, FALSE)) return VDCALBK_ERR_DROP;
        // The call ended just now and is setting the event: take its signal.
        WaitForSingleObject(m_hCallDone, INFINITE);
    }
    // Written before the event was set; no other call can start meanwhile.
    const HRESULT hr = m_hrResult;
    EndCall();
    return hr;
}

HRESULT CTransformPS::InvokeReceiveProc(IMFSample* pSample, LONG lWidth, LONG lHeight, LONG lBitCount,
                                        LONG lSize, LONG bTopDown)
{
    if (!m_pUserCallback && !m_pUserCallback2) return S_OK;
    if (!pSample) return E_POINTER;

    // Held for the call: the callback writes only into a sample this call owns a reference to.
    ComPtr<IMFSample> pHeld(pSample);
    ComPtr<IMFMediaBuffer> pBuffer;
    HRESULT hr = pHeld->ConvertToContiguousBuffer(&pBuffer);
    if (FAILED(hr)) return hr;
    CBufferLock bufferLock(pBuffer.Get());
    hr = bufferLock.Lock();
    if (FAILED(hr)) return hr;

    if (m_pUserCallback) return InvokeLongForm(bufferLock, lWidth, lHeight, lBitCount, lSize, bTopDown);
    return m_pUserCallback2->ReceiveProc(AddressToHyper(bufferLock.Data()), lWidth, lHeight, lBitCount, lSize,
                                         bTopDown);
}

HRESULT CTransformPS::InvokeLongForm(const CBufferLock& frame, LONG lWidth, LONG lHeight, LONG lBitCount,
                                     LONG lSize, LONG bTopDown)
{
    if (sizeof(void*) == 4 || CLowAddressBlock::Fits(frame.Data()))
        return m_pUserCallback->ReceiveProc(AddressToLong(frame.Data()), lWidth, lHeight, lBitCount, lSize,
                                            bTopDown);

    // A LONG cannot carry this address, and a truncated one would let the
    // application write into unrelated memory: it works on a copy below 2 GB,
    // which goes back into the frame afterwards.
    const SIZE_T cbFrame = frame.MaxLength();
    const SIZE_T cbBlock = lSize > 0 && static_cast<SIZE_T>(lSize) > cbFrame ? static_cast<SIZE_T>(lSize) : cbFrame;
    if (FAILED(m_lowFrame.Reserve(cbBlock)))
    {
        Trace("\nCTransformPS.InvokeReceiveProc: no memory below 2 GB for the 32-bit address form;"
              " the frame passes without a call");
        return S_OK;
    }
    std::memcpy(m_lowFrame.Data(), frame.Data(), cbFrame);
    const HRESULT hr = m_pUserCallback->ReceiveProc(AddressToLong(m_lowFrame.Data()), lWidth, lHeight, lBitCount,
                                                    lSize, bTopDown);
    std::memcpy(frame.Data(), m_lowFrame.Data(), cbFrame);
    return hr;
}

void CTransformPS::OnCallMessage()
{
    HRESULT hr = E_FAIL;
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
        if (pSample && bBound) hr = InvokeReceiveProc(pSample.Get(), lWidth, lHeight, lBitCount, lSize, bTopDown);
        // The sample goes back before the frame's thread learns the result.
    }
    m_hrResult = hr;
    // The waiting thread, if it still waits, reads the result and ends the call.
    if (InterlockedExchange(&m_lWaiting, FALSE)) SetEvent(m_hCallDone);
    else EndCall();
    Release();  // the message's reference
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
        // An orphan destroyed some other way (its thread ended) gives its count back here.
        const bool bHeld = TakeOrphanCount(hWnd);
        const LRESULT lr = DefWindowProcA(hWnd, uMsg, wParam, lParam);
        if (bHeld) InterlockedDecrement(&g_serverLocks);
        return lr;
    }
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

void CTransformPS::OnThreadDetach()
{
    EnumThreadWindows(GetCurrentThreadId(), &DestroyOrphanOfThread, 0);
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
