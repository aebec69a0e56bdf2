#include "callback/CCallback.h"

#include "Module.h"
#include "diagnostics/Trace.h"
#include "diagnostics/TraceFailure.h"

#include <cstdlib>
#include <new>
#include <utility>
#include <mfapi.h>
#include <mferror.h>

namespace
{
const double kUnitsPerSecond = 10000000.0;
const LONGLONG kFrameDuration = 333333;  // 30 frames per second, whatever the stream's rate

// The frame that goes on, with a reference for the pipeline.
HRESULT GoesOn(IMFSample* pFrame, HRESULT hr, IMFSample** ppFrame)
{
    pFrame->AddRef();
    *ppFrame = pFrame;
    return hr;
}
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
    return m_frames.GetWorking(cbCapacity, ppSample);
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

void CCallback::LetGoOfWorkingFrame()
{
    m_frames.LetGoOfWorking();
}

void CCallback::ForgetLastFrame()
{
    m_frames.ForgetLast();
}

HRESULT CCallback::DeliverToCallback(const OutputFormat& frame, IMFSample* pSample, IMFSample** ppFrame)
{
    if (!pSample || !ppFrame) return E_POINTER;
    *ppFrame = nullptr;

    CAutoLock lock(m_csCallback);
    // Nobody looks at the frame: it goes on as it came.
    if ((!m_pUserCallback && !m_pUserCallback2) || !m_pTransformPS) return GoesOn(pSample, S_OK, ppFrame);

    // The dispatcher may be replaced only after the call; this one made it.
    CTransformPS* pDispatcher = m_pTransformPS.Get();
    m_bInCallback = TRUE;
    // A setting the callback writes from here must not wait for a host that
    // holds the store lock and waits for this frame.
    if (m_pSettings) m_pSettings->SetCallOutThread(GetCurrentThreadId());
    FrameFate fate = FrameFate::Passed;
    const HRESULT hrCallback = pDispatcher->CallReceiveProc(
        pSample, static_cast<LONG>(frame.nWidth), static_cast<LONG>(std::labs(frame.nHeight)),
        static_cast<LONG>(frame.nBitCount), static_cast<LONG>(frame.cbSample), frame.bTopDown ? 1 : 0, &fate);
    if (fate == FrameFate::Passed && hrCallback == VDCALBK_ERR_DROP) fate = FrameFate::AnsweredDrop;
    if (fate == FrameFate::Passed && FAILED(hrCallback)) fate = FrameFate::CallbackFailed;
    m_frameFate = fate;
    if (m_pSettings) m_pSettings->SetCallOutThread(0);
    // A call that outlived its wait may still write into this buffer: it must
    // never carry a later frame. Such a frame comes back skipped.
    if (hrCallback == VDCALBK_ERR_DROP && pDispatcher->IsHoldingSample(pSample)) m_frames.LetGoOfWorking();
    ApplyPendingCallbacks();
    m_bInCallback = FALSE;

    return ApplyAnswer(pSample, hrCallback, ppFrame);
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

HRESULT CCallback::ApplyAnswer(IMFSample* pSample, HRESULT hrCallback, IMFSample** ppFrame)
{
    switch (hrCallback)
    {
    case VDCALBK_ERR_DROP:
        InterlockedExchange(&m_lDiscontinuity, TRUE);
        return S_FALSE;

    case VDCALBK_ERR_OK:
        // The working buffer itself becomes the last frame: nothing is copied.
        m_frames.KeepWorking();
        return GoesOn(pSample, S_OK, ppFrame);

    case VDCALBK_ERR_DELIVERLASTFRAME:
    {
        // The last frame goes on from its own buffer and stays as it was.
        ComPtr<IMFSample> pLast;
        RETURN_IF_FAILED(m_frames.GetLast(pLast.put()));
        *ppFrame = pLast.Detach();
        return S_OK;
    }

    default:
        // Failures are the pipeline's; other successes go on unremembered.
        return FAILED(hrCallback) ? hrCallback : GoesOn(pSample, hrCallback, ppFrame);
    }
}

FrameFate CCallback::TakeFrameFate()
{
    const FrameFate fate = m_frameFate;
    m_frameFate = FrameFate::Passed;
    return fate;
}

BOOL CCallback::TakeDiscontinuityMark()
{
    return InterlockedExchange(&m_lDiscontinuity, FALSE);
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
