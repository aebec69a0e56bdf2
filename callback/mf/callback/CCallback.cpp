#include "callback/CCallback.h"

#include "Module.h"
#include "diagnostics/Trace.h"
#include "diagnostics/TraceFailure.h"

#include <new>
#include <utility>
#include <mfapi.h>
#include <mferror.h>

namespace
{
const double kUnitsPerSecond = 10000000.0;
const LONGLONG kFrameDuration = 333333;  // 30 frames per second, whatever the stream's rate
}

// Saved settings that cannot be read leave the defaults, and the transform
// is made all the same; without memory for the store it is not
// (CMFTCallback::CreateInstance asks HasSettingsStore).
CCallback::CCallback()
{
    Trace("CCallback");
    LOG_IF_FAILED(LoadAttributes());
}

CCallback::~CCallback()
{
    // A host may keep the store: no notification may reach this object again.
    if (m_pSettings) m_pSettings->SetCallback(nullptr);
    m_pUserCallback.Reset();
    m_pUserCallback2.Reset();
    m_pPendingCallback.Reset();
    m_pPendingCallback2.Reset();
    // Nothing reaches the application after its transform is gone.
    if (m_pTransformPS) m_pTransformPS->Shutdown();
    m_pTransformPS.Reset();
    m_pSettings.Reset();
}

HRESULT CCallback::ReplaceDispatcher(ComPtr<CTransformPS>& pOld)
{
    pOld = std::move(m_pTransformPS);
    m_pTransformPS.Attach(new (std::nothrow) CTransformPS(g_hModule));
    if (!m_pTransformPS) return E_OUTOFMEMORY;
    m_pTransformPS->SetCallbacks(m_pUserCallback.Get(), m_pUserCallback2.Get());
    return S_OK;
}

HRESULT CCallback::GetWorkingFrame(DWORD cbCapacity, IMFSample** ppSample)
{
    // A transform that may provide its samples hands its frames out from the pool.
    return m_frames.GetWorking(cbCapacity, ProvidesSamples(),
                               TakesLongAddress() ? BufferPlacement::LowPreferred : BufferPlacement::Anywhere,
                               ppSample);
}

// A 64-bit process's bound callback that takes the frame's address as a LONG.
bool CCallback::TakesLongAddress()
{
    if (sizeof(void*) == 4) return false;
    CAutoLock lock(m_csCallback);
    return static_cast<bool>(m_pUserCallback);
}

HRESULT CCallback::HandOutFrame(IMFSample* pFrame, IMFSample** ppSample)
{
    return m_frames.HandOut(pFrame, ppSample);
}

IMFMediaBuffer* CCallback::FrameBufferOf(IMFSample* pSample) const
{
    return m_frames.BufferOf(pSample);
}

HRESULT CCallback::FramePlaneOf(IMFSample* pSample, UINT32 cbRow, UINT32 cRows, bool bTopDown,
                                FramePlane* pPlane) const
{
    return m_frames.PlaneOf(pSample, cbRow, cRows, bTopDown, pPlane);
}

void CCallback::LetGoOfFreeFrames()
{
    m_frames.LetGoOfFreeBuffers();
}

void CCallback::LetGoOfStreamFrames()
{
    m_frames.LetGoOfStreamBuffers();
}

void CCallback::ForgetLastFrame()
{
    m_frames.ForgetLast();
}

FrameOutcome CCallback::DeliverToCallback(const OutputFormat& frame, IMFSample* pSample)
{
    if (!pSample) return Outcome({ E_POINTER });

    CAutoLock lock(m_csCallback);
    // Nobody looks at the frame: it goes on as it came.
    if ((!m_pUserCallback && !m_pUserCallback2) || !m_pTransformPS) return Outcome({ S_OK }, pSample);

    // The dispatcher may be replaced only after the call; this one made it.
    CTransformPS* pDispatcher = m_pTransformPS.Get();
    m_bInCallback = TRUE;
    // A setting the callback writes from here must not wait for a host that
    // holds the store lock and waits for this frame.
    if (m_pSettings) m_pSettings->SetCallOutThread(GetCurrentThreadId());
    // The frame lies in the stage's own buffer, which stays locked while it is held.
    BYTE* pData = nullptr;
    CallResult call{ m_frames.DataOf(pSample, frame.cbSample, &pData) };
    if (SUCCEEDED(call.hr)) call = pDispatcher->CallReceiveProc(MakeReceiveProcCall(frame, pSample, pData));
    if (call.fate == FrameFate::Passed && call.hr == VDCALBK_ERR_DROP) call.fate = FrameFate::AnsweredDrop;
    if (call.fate == FrameFate::Passed && FAILED(call.hr)) call.fate = FrameFate::CallbackFailed;
    if (m_pSettings) m_pSettings->SetCallOutThread(0);
    // A call that outlived its wait may still write into this buffer: it must
    // never carry a later frame. Such a frame comes back skipped.
    if (call.hr == VDCALBK_ERR_DROP && pDispatcher->IsHoldingSample(pSample)) m_frames.LetGoOfWorking();
    ApplyPendingCallbacks();
    m_bInCallback = FALSE;

    return ApplyAnswer(pSample, call);
}

bool CCallback::IsCallbackBound()
{
    CAutoLock lock(m_csCallback);
    return (m_pUserCallback || m_pUserCallback2) && m_pTransformPS;
}

// Bindings recorded by the handler while the callback ran on this thread.
void CCallback::ApplyPendingCallbacks()
{
    const bool bReplaced = m_bReplaceCallback || m_bReplaceCallback2;
    if (m_bReplaceCallback)
    {
        m_pUserCallback = std::move(m_pPendingCallback);
        m_bReplaceCallback = FALSE;
    }
    if (m_bReplaceCallback2)
    {
        m_pUserCallback2 = std::move(m_pPendingCallback2);
        m_bReplaceCallback2 = FALSE;
    }
    if (bReplaced && m_pTransformPS) m_pTransformPS->SetCallbacks(m_pUserCallback.Get(), m_pUserCallback2.Get());
}

FrameOutcome CCallback::ApplyAnswer(IMFSample* pSample, const CallResult& call)
{
    switch (call.hr)
    {
    case VDCALBK_ERR_DROP:
        return Outcome({ S_FALSE, call.fate });

    case VDCALBK_ERR_OK:
        // The working buffer itself becomes the last frame: nothing is copied.
        m_frames.KeepWorking();
        return Outcome(call, pSample);

    case VDCALBK_ERR_DELIVERLASTFRAME:
    {
        // The last frame goes on from its own buffer and stays as it was.
        ComPtr<IMFSample> pLast;
        const HRESULT hr = m_frames.GetLast(pLast.put());
        if (FAILED(hr)) return Outcome({ TraceFailure(hr, __FILE__, __LINE__, "m_frames.GetLast(pLast.put())"), call.fate });
        return Outcome({ S_OK, call.fate }, pLast.Get());
    }

    default:
        // Failures are the pipeline's; other successes go on unremembered.
        return FAILED(call.hr) ? Outcome(call) : Outcome(call, pSample);
    }
}

HRESULT CCallback::SetPositionBase(LONGLONG rtStart, LONGLONG /*rtStop*/, double /*rate*/)
{
    InterlockedExchange64(&m_rtStart, rtStart);
    return S_OK;
}

HRESULT CCallback::ResetPosition()
{
    InterlockedExchange64(&m_rtStart, 0);
    return S_OK;
}

LONGLONG CCallback::Position() const
{
    // A plain 64-bit read can tear on a 32-bit machine.
    return InterlockedCompareExchange64(const_cast<volatile LONGLONG*>(&m_rtStart), 0, 0);
}

double CCallback::PositionSeconds() const
{
    return static_cast<double>(Position()) / kUnitsPerSecond;
}

LONG CCallback::PositionFrames() const
{
    return static_cast<LONG>((Position() + kFrameDuration / 2) / kFrameDuration);
}
