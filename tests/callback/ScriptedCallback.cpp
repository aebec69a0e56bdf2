/*
 * Plays the receiving side of a frame callback. Both ReceiveProc overloads turn their integer
 * address into a pointer and meet in OnCall, which copies the frame, picks the scripted answer,
 * then applies delay, drawing and hook in that order. The lock covers only the answers and the
 * recorded calls, so the other settings belong before the first call from another thread. The
 * reference count starts at one, and the Release that brings it to zero deletes the object.
 */
#include "callback/ScriptedCallback.h"

#include <cstring>
#include <new>

ComPtr<ScriptedCallback> ScriptedCallback::Create(Exposes exposes)
{
    ComPtr<ScriptedCallback> p;
    p.Attach(new ScriptedCallback(exposes));
    return p;
}

// The event is auto-reset: one successful WaitForCall consumes the signal, and two calls that
// finish before a wait leave only one signal.
ScriptedCallback::ScriptedCallback(Exposes exposes)
    : m_exposes(exposes), m_hCallDone(CreateEventA(nullptr, FALSE, FALSE, nullptr))
{
}

ScriptedCallback::~ScriptedCallback()
{
    CloseHandle(m_hCallDone);
}

void ScriptedCallback::SetAnswers(std::vector<HRESULT> answers)
{
    CAutoLock lock(m_cs);
    m_answers = std::move(answers);
}

std::vector<SeenFrame> ScriptedCallback::Calls()
{
    CAutoLock lock(m_cs);
    return m_calls;
}

STDMETHODIMP ScriptedCallback::QueryInterface(REFIID riid, void** ppv)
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

STDMETHODIMP_(ULONG) ScriptedCallback::AddRef()
{
    return InterlockedIncrement(&m_cRef);
}

STDMETHODIMP_(ULONG) ScriptedCallback::Release()
{
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) delete this;
    return count;
}

STDMETHODIMP ScriptedCallback::ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                           LONG bTopDown)
{
    // Going through ULONG zero-extends the address. In a 64-bit build 0x80001000, a negative LONG,
    // would otherwise become 0xFFFFFFFF80001000.
    BYTE* pFrame = reinterpret_cast<BYTE*>(static_cast<ULONG_PTR>(static_cast<ULONG>(pData)));
    return OnCall(pFrame, pData, lWidth, lHeight, lBitCount, lSize, bTopDown);
}

STDMETHODIMP ScriptedCallback::ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                           LONG bTopDown)
{
    BYTE* pFrame = reinterpret_cast<BYTE*>(static_cast<ULONG_PTR>(pData));
    return OnCall(pFrame, pData, lWidth, lHeight, lBitCount, lSize, bTopDown);
}

HRESULT ScriptedCallback::OnCall(BYTE* pFrame, LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount,
                                 LONG lSize, LONG bTopDown)
{
    SeenFrame seen;
    seen.dwThreadId = GetCurrentThreadId();
    seen.pData = pData;
    seen.lWidth = lWidth;
    seen.lHeight = lHeight;
    seen.lBitCount = lBitCount;
    seen.lSize = lSize;
    seen.bTopDown = bTopDown;
    seen.pixels.assign(pFrame, pFrame + lSize);

    size_t index;
    HRESULT hr = S_OK;
    {
        CAutoLock lock(m_cs);
        // The index is taken under the same lock as the push, so concurrent calls get different
        // ones. With two answers, calls 0, 1 and 2 get the first, the second and the second again.
        index = m_calls.size();
        m_calls.push_back(seen);
        if (!m_answers.empty()) hr = m_answers[index < m_answers.size() ? index : m_answers.size() - 1];
    }
    // The lock is already released, so a hook or another thread can use Calls() meanwhile.
    if (m_dwDelay) Sleep(m_dwDelay);
    if (m_bDraw) std::memset(pFrame, 0xA0 + static_cast<int>(index), lSize < 4 ? lSize : 4);
    if (m_hook) m_hook(index);
    SetEvent(m_hCallDone);
    return hr;
}
