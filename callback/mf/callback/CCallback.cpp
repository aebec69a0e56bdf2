#include "callback/CCallback.h"

#include "diagnostics/Trace.h"

namespace
{
const double kUnitsPerSecond = 10000000.0;
const LONGLONG kFrameDuration = 333333;  // 30 frames per second, whatever the stream's rate
}

CCallback::CCallback()
{
    Trace("CCallback");
}

CCallback::~CCallback() = default;

HRESULT CCallback::DeliverToCallback(IMFSample* /*pSample*/)
{
    CAutoLock lock(m_csCallback);
    return S_OK;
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

HRESULT CCallback::GetSettingsStore(IMFAttributes** ppAttributes)
{
    if (!ppAttributes) return E_POINTER;
    return E_NOTIMPL;
}
