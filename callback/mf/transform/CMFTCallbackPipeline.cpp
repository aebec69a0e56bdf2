// The sample pipeline: one input sample held, one output sample produced.
#include "transform/CMFTCallback.h"

#include "diagnostics/Trace.h"
#include "diagnostics/TraceFailure.h"
#include "util/BufferLock.h"

#include <mfapi.h>

namespace
{
// At the verbose level: a frame that did not pass through the callback, and why.
void TraceFrameFate(IMFSample* pInput, FrameFate fate, HRESULT hr)
{
    if (fate == FrameFate::Passed && SUCCEEDED(hr)) return;
    if (fate == FrameFate::Passed) fate = FrameFate::CopyFailed;
    LONGLONG rtTime = -1;
    pInput->GetSampleTime(&rtTime);
    const char* pszOutcome = FAILED(hr) ? "lost" : hr == S_FALSE ? "dropped" : "passed without the callback";
    Trace("\nframe at %lld %s: %s (hr = 0x%08lX)\n", rtTime, pszOutcome, FrameFateText(fate),
          static_cast<unsigned long>(hr));
}
}

HRESULT CMFTCallback::OnProcessInput(DWORD dwInputStreamID, IMFSample* pSample, DWORD dwFlags)
{
    if (!pSample) return E_POINTER;
    if (dwFlags != 0) return E_INVALIDARG;

    CAutoLock lock(m_csTransform);
    if (dwInputStreamID != 0) return MF_E_INVALIDSTREAMNUMBER;
    if (!m_pInType || !m_pOutType || m_pHeldSample) return MF_E_NOTACCEPTING;
    if (FAILED(m_hrTypePair)) return m_hrTypePair;

    DWORD cBuffers = 0;
    RETURN_IF_FAILED(pSample->GetBufferCount(&cBuffers));
    if (cBuffers == 0) return E_FAIL;
    if (cBuffers > 1) return MF_E_SAMPLE_HAS_TOO_MANY_BUFFERS;

    m_pHeldSample = pSample;
    return S_OK;
}

HRESULT CMFTCallback::OnProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount,
                                      MFT_OUTPUT_DATA_BUFFER* pOutputSamples, DWORD* pdwStatus)
{
    if (dwFlags != 0) return E_INVALIDARG;
    if (!pOutputSamples || !pdwStatus) return E_POINTER;
    if (cOutputBufferCount != 1) return E_INVALIDARG;
    if (!pOutputSamples[0].pSample) return E_INVALIDARG;

    CAutoLock lock(m_csTransform);
    if (FormatChangePending())
    {
        pOutputSamples[0].dwStatus |= MFT_OUTPUT_DATA_BUFFER_FORMAT_CHANGE;
        return MF_E_TRANSFORM_STREAM_CHANGE;
    }
    if (!m_pHeldSample) return MF_E_TRANSFORM_NEED_MORE_INPUT;

    // From here on the input sample is consumed on every path.
    ComPtr<IMFSample> pInput;
    pInput.Attach(m_pHeldSample.Detach());

    // The types may have been cleared or replaced since the sample came in.
    if (!m_pInType || !m_pOutType) return MF_E_TRANSFORM_TYPE_NOT_SET;
    if (FAILED(m_hrTypePair)) return m_hrTypePair;

    IMFSample* pOutput = pOutputSamples[0].pSample;
    HRESULT hr = ProcessFrame(pInput.Get(), pOutput);
    const FrameFate fate = TakeFrameFate();
    if (TraceVerboseOn()) TraceFrameFate(pInput.Get(), fate, hr);
    // A dropped frame yields no output; the next one carries the discontinuity.
    if (hr == S_FALSE) return MF_E_TRANSFORM_NEED_MORE_INPUT;
    if (FAILED(hr)) return hr;

    pOutputSamples[0].dwStatus = 0;
    *pdwStatus = 0;

    LONGLONG rtTime = 0, rtDuration = 0;
    RETURN_IF_FAILED(CopyTimes(pInput.Get(), pOutput, &rtTime, &rtDuration));
    // Written on every frame: a host that reuses its samples must not see an
    // old mark. A failed write is no reason to lose the frame.
    pOutput->SetUINT32(MFSampleExtension_Discontinuity, TakeDiscontinuityMark() ? TRUE : FALSE);
    SetPositionBase(rtTime, rtTime + rtDuration, 1.0);
    return S_OK;
}

HRESULT CMFTCallback::CopyTimes(IMFSample* pInput, IMFSample* pOutput, LONGLONG* prtTime, LONGLONG* prtDuration)
{
    LONGLONG value = 0;
    if (SUCCEEDED(pInput->GetSampleDuration(&value)))
    {
        RETURN_IF_FAILED(pOutput->SetSampleDuration(value));
        *prtDuration = value;
    }
    if (SUCCEEDED(pInput->GetSampleTime(&value)))
    {
        RETURN_IF_FAILED(pOutput->SetSampleTime(value));
        *prtTime = value;
    }
    return S_OK;
}

HRESULT CMFTCallback::ProcessFrame(IMFSample* pInput, IMFSample* pOutput)
{
    // Nobody looks at the frame: it goes straight to the output, one copy,
    // in the output's row order.
    if (!IsCallbackBound()) return CopySampleData(pInput, pOutput, m_bFlip, FrameTarget::Host);

    ComPtr<IMFSample> pWork;
    RETURN_IF_FAILED(m_frames.GetWorking(m_inFormat.cbImage, &pWork));
    // The rows are put into the output's order on the way in: the callback
    // sees the picture as the host will.
    RETURN_IF_FAILED(CopySampleData(pInput, pWork.Get(), m_bFlip, FrameTarget::Private));

    ComPtr<IMFSample> pFrame;
    const HRESULT hr = DeliverToCallback(pWork.Get(), &pFrame);
    if (FAILED(hr) || hr == S_FALSE) return hr;

    return CopySampleData(pFrame.Get(), pOutput, false, FrameTarget::Host);
}

// Copies one frame, the rows reversed when bFlip is set. The frame length
// never exceeds either buffer: a buffer too small fails the frame.
HRESULT CMFTCallback::CopySampleData(IMFSample* pSource, IMFSample* pDestination, bool bFlip, FrameTarget target)
{
    if (!pSource || !pDestination) return E_POINTER;
    const DWORD cbFrame = m_frameCopy.FrameBytes();

    ComPtr<IMFMediaBuffer> pSourceBuffer, pDestinationBuffer;
    RETURN_IF_FAILED(pSource->ConvertToContiguousBuffer(&pSourceBuffer));
    RETURN_IF_FAILED(pDestination->ConvertToContiguousBuffer(&pDestinationBuffer));

    CBufferLock sourceLock(pSourceBuffer.Get());
    RETURN_IF_FAILED(sourceLock.Lock());
    CBufferLock destinationLock(pDestinationBuffer.Get());
    RETURN_IF_FAILED(destinationLock.Lock());

    RETURN_HR_IF(MF_E_BUFFERTOOSMALL, sourceLock.MaxLength() < cbFrame || destinationLock.MaxLength() < cbFrame);

    m_frameCopy.Copy(destinationLock.Data(), sourceLock.Data(), bFlip, target);
    pDestinationBuffer->SetCurrentLength(cbFrame);
    return S_OK;
}
