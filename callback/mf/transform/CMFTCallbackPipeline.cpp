// The sample pipeline: one input sample held, one output sample produced.
#include "transform/CMFTCallback.h"

#include "diagnostics/Trace.h"
#include "diagnostics/TraceFailure.h"
#include "mf/FrameBufferLock.h"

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
    if (const HRESULT hr = CheckStreamID(dwInputStreamID); FAILED(hr)) return hr;

    CAutoLock lock(m_csTransform);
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

namespace
{
// A sample's one buffer as it is; only a sample of several buffers is made
// contiguous, since that copies a 2-D buffer through its plain Lock.
HRESULT GetFrameBuffer(IMFSample* pSample, ComPtr<IMFMediaBuffer>& pBuffer)
{
    if (!pSample) return E_POINTER;
    DWORD cBuffers = 0;
    RETURN_IF_FAILED(pSample->GetBufferCount(&cBuffers));
    if (cBuffers == 1) return pSample->GetBufferByIndex(0, pBuffer.put());
    return pSample->ConvertToContiguousBuffer(pBuffer.put());
}
}

HRESULT CMFTCallback::ProcessFrame(IMFSample* pInput, IMFSample* pOutput)
{
    const bool bOutTopDown = m_outFormat.bTopDown != FALSE;
    // The input's rows run the other way when the pair flips.
    const bool bInTopDown = bOutTopDown != (m_bFlip != FALSE);

    ComPtr<IMFMediaBuffer> pInBuffer, pOutBuffer;
    RETURN_IF_FAILED(GetFrameBuffer(pInput, pInBuffer));

    // Nobody looks at the frame: it goes straight to the output, one copy,
    // in the output's row order.
    if (!IsCallbackBound())
    {
        RETURN_IF_FAILED(GetFrameBuffer(pOutput, pOutBuffer));
        return CopyFrame(pInBuffer.Get(), bInTopDown, pOutBuffer.Get(), bOutTopDown, FrameTarget::Host);
    }

    ComPtr<IMFSample> pWork;
    RETURN_IF_FAILED(GetWorkingFrame(m_inFormat.cbImage, pWork.put()));
    // The rows are put into the output's order on the way in: the callback
    // sees the picture as the host will.
    RETURN_IF_FAILED(
        CopyFrame(pInBuffer.Get(), bInTopDown, FrameBufferOf(pWork.Get()), bOutTopDown, FrameTarget::Private));

    ComPtr<IMFSample> pFrame;
    const HRESULT hr = DeliverToCallback(m_outFormat, pWork.Get(), pFrame.put());
    if (FAILED(hr) || hr == S_FALSE) return hr;

    // The frame that goes on is one of the stage's own buffers.
    IMFMediaBuffer* pFrameBuffer = FrameBufferOf(pFrame.Get());
    RETURN_HR_IF(E_UNEXPECTED, !pFrameBuffer);
    RETURN_IF_FAILED(GetFrameBuffer(pOutput, pOutBuffer));
    return CopyFrame(pFrameBuffer, bOutTopDown, pOutBuffer.Get(), bOutTopDown, FrameTarget::Host);
}

// Copies one frame, image row to image row: each side's row order is that of
// its type (bSourceTopDown, bDestinationTopDown) unless it is a 2-D buffer,
// whose own scan line 0 and pitch say where its rows lie. No row is read or
// written outside either buffer: a buffer too small fails the frame.
HRESULT CMFTCallback::CopyFrame(IMFMediaBuffer* pSource, bool bSourceTopDown, IMFMediaBuffer* pDestination,
                                bool bDestinationTopDown, FrameTarget target)
{
    if (!pSource || !pDestination) return E_POINTER;
    const UINT32 cbRow = m_frameCopy.RowBytes(), cRows = m_frameCopy.Rows();

    CFrameBufferLock sourceLock(pSource, FrameAccess::Read);
    RETURN_IF_FAILED(sourceLock.Lock(cbRow, cRows, bSourceTopDown));
    CFrameBufferLock destinationLock(pDestination, FrameAccess::Write);
    RETURN_IF_FAILED(destinationLock.Lock(cbRow, cRows, bDestinationTopDown));

    m_frameCopy.Copy(destinationLock.Plane(), sourceLock.Plane(), target);
    pDestination->SetCurrentLength(m_frameCopy.FrameBytes());
    return S_OK;
}
