#include "callback/CCallback.h"

#include "callback/CTransformPS.h"
#include "callback/FlipVertical.h"
#include "diagnostics/Trace.h"
#include "diagnostics/TraceFailure.h"
#include "util/BufferLock.h"

#include <cstdlib>
#include <cstring>
#include <mfapi.h>
#include <mferror.h>

namespace
{
const double kUnitsPerSecond = 10000000.0;
const LONGLONG kFrameDuration = 333333;  // 30 frames per second, whatever the stream's rate
}

CCallback::CCallback()
{
    Trace("CCallback");
    LoadAttributes();
}

CCallback::~CCallback()
{
    // A host may keep the store: no notification may reach this object again.
    if (m_pSettings) m_pSettings->SetCallback(nullptr);
    m_pUserCallback.Reset();
    m_pUserCallback2.Reset();
    m_pPendingCallback.Reset();
    m_pPendingCallback2.Reset();
    ReleaseDispatcher();
    m_pSettings.Reset();
}

void CCallback::ReleaseDispatcher()
{
    if (!m_pTransformPS) return;
    CTransformPS* pDispatcher = m_pTransformPS;
    m_pTransformPS = nullptr;
    pDispatcher->Release();
}

HRESULT CCallback::DeliverToCallback(IMFSample* pSample)
{
    CAutoLock lock(m_csCallback);
    if ((!m_pUserCallback && !m_pUserCallback2) || !m_pTransformPS) return S_OK;

    HRESULT hr = S_OK;
    if (m_bFlip && FAILED(hr = FlipSample(pSample))) return hr;

    m_bInCallback = TRUE;
    const HRESULT hrCallback = m_pTransformPS->CallReceiveProc(
        pSample, static_cast<LONG>(m_outFormat.nWidth), static_cast<LONG>(std::labs(m_outFormat.nHeight)),
        static_cast<LONG>(m_outFormat.nBitCount), static_cast<LONG>(m_outFormat.cbSample), m_outFormat.bTopDown ? 1 : 0);
    ApplyPendingCallbacks();
    m_bInCallback = FALSE;

    return ApplyAnswer(pSample, hrCallback);
}

bool CCallback::IsCallbackBound()
{
    CAutoLock lock(m_csCallback);
    return (m_pUserCallback || m_pUserCallback2) && m_pTransformPS;
}

HRESULT CCallback::FlipSample(IMFSample* pSample)
{
    ComPtr<IMFMediaBuffer> pBuffer;
    RETURN_IF_FAILED(pSample->ConvertToContiguousBuffer(&pBuffer));
    CBufferLock lock(pBuffer.Get());
    RETURN_IF_FAILED(lock.Lock());
    return FlipVertical(m_outFormat.nWidth, m_outFormat.nHeight, m_outFormat.nBitCount, lock.Data(), lock.MaxLength());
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

HRESULT CCallback::ApplyAnswer(IMFSample* pSample, HRESULT hrCallback)
{
    if (hrCallback != VDCALBK_ERR_OK && hrCallback != VDCALBK_ERR_DROP && hrCallback != VDCALBK_ERR_DELIVERLASTFRAME)
        return hrCallback;

    ComPtr<IMFMediaBuffer> pBuffer;
    if (FAILED(pSample->ConvertToContiguousBuffer(&pBuffer))) return hrCallback;
    CBufferLock lock(pBuffer.Get());
    if (FAILED(lock.Lock())) return hrCallback;

    if (hrCallback == VDCALBK_ERR_DROP)
    {
        m_bDiscontinuity = TRUE;
        return S_FALSE;
    }

    // Both copies move one image; neither buffer may be shorter than that.
    const DWORD cbImage = m_outFormat.cbSample;
    RETURN_HR_IF(MF_E_BUFFERTOOSMALL,
                 !m_lastFrame.Data() || m_lastFrame.Size() < cbImage || lock.MaxLength() < cbImage);
    if (hrCallback == VDCALBK_ERR_OK) std::memcpy(m_lastFrame.Data(), lock.Data(), cbImage);
    else std::memcpy(lock.Data(), m_lastFrame.Data(), cbImage);

    // The mark stays pending until the pipeline has delivered this frame.
    if (m_bDiscontinuity) pSample->SetUINT32(MFSampleExtension_Discontinuity, TRUE);
    return S_OK;
}

BOOL CCallback::DiscontinuityPending()
{
    CAutoLock lock(m_csCallback);
    return m_bDiscontinuity;
}

void CCallback::OnFrameDelivered()
{
    CAutoLock lock(m_csCallback);
    m_bDiscontinuity = FALSE;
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
