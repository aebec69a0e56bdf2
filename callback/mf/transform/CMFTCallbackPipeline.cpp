// The sample pipeline: one input sample held, one output sample produced.
#include "transform/CMFTCallback.h"

#include "util/BufferLock.h"

#include <mfapi.h>

HRESULT STDMETHODCALLTYPE CMFTCallback::ProcessInput(DWORD dwInputStreamID, IMFSample* pSample, DWORD dwFlags)
{
    if (!pSample) return E_POINTER;
    if (dwFlags != 0) return E_INVALIDARG;

    CAutoLock lock(m_csTransform);
    if (dwInputStreamID != 0) return MF_E_INVALIDSTREAMNUMBER;
    if (!m_pInType || !m_pOutType || m_pHeldSample) return MF_E_NOTACCEPTING;
    if (FAILED(m_hrTypePair)) return m_hrTypePair;

    DWORD cBuffers = 0;
    HRESULT hr = pSample->GetBufferCount(&cBuffers);
    if (FAILED(hr)) return hr;
    if (cBuffers == 0) return E_FAIL;
    if (cBuffers > 1) return MF_E_SAMPLE_HAS_TOO_MANY_BUFFERS;

    m_pHeldSample = pSample;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMFTCallback::ProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount,
                                                      MFT_OUTPUT_DATA_BUFFER* pOutputSamples, DWORD* pdwStatus)
{
    if (dwFlags != 0) return E_INVALIDARG;
    if (!pOutputSamples || !pdwStatus) return E_POINTER;
    if (cOutputBufferCount != 1) return E_INVALIDARG;
    if (!pOutputSamples[0].pSample) return E_INVALIDARG;

    if (m_bFormatChanged)
    {
        pOutputSamples[0].dwStatus |= MFT_OUTPUT_DATA_BUFFER_FORMAT_CHANGE;
        return MF_E_TRANSFORM_STREAM_CHANGE;
    }

    CAutoLock lock(m_csTransform);
    if (!m_pHeldSample) return MF_E_TRANSFORM_NEED_MORE_INPUT;

    // From here on the input sample is consumed on every path.
    ComPtr<IMFSample> pInput;
    pInput.Attach(m_pHeldSample.Detach());

    // The types may have been cleared or replaced since the sample came in.
    if (!m_pInType || !m_pOutType) return MF_E_TRANSFORM_TYPE_NOT_SET;
    if (FAILED(m_hrTypePair)) return m_hrTypePair;

    IMFSample* pOutput = pOutputSamples[0].pSample;
    HRESULT hr = ProcessFrame(pInput.Get(), pOutput);
    // A dropped frame yields no output; the next one carries the discontinuity.
    if (hr == S_FALSE) return MF_E_TRANSFORM_NEED_MORE_INPUT;
    if (FAILED(hr)) return hr;

    pOutputSamples[0].dwStatus = 0;
    *pdwStatus = 0;

    LONGLONG rtTime = 0, rtDuration = 0;
    if (FAILED(hr = CopyTimes(pInput.Get(), pOutput, &rtTime, &rtDuration))) return hr;
    SetPositionBase(rtTime, rtTime + rtDuration, 1.0);
    return S_OK;
}

HRESULT CMFTCallback::CopyTimes(IMFSample* pInput, IMFSample* pOutput, LONGLONG* prtTime, LONGLONG* prtDuration)
{
    HRESULT hr;
    LONGLONG value = 0;
    if (SUCCEEDED(pInput->GetSampleDuration(&value)))
    {
        if (FAILED(hr = pOutput->SetSampleDuration(value))) return hr;
        *prtDuration = value;
    }
    if (SUCCEEDED(pInput->GetSampleTime(&value)))
    {
        if (FAILED(hr = pOutput->SetSampleTime(value))) return hr;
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
    HRESULT hr = m_frames.GetWorking(m_inFormat.cbImage, &pWork);
    if (FAILED(hr)) return hr;
    // The rows are put into the output's order on the way in: the callback
    // sees the picture as the host will.
    if (FAILED(hr = CopySampleData(pInput, pWork.Get(), m_bFlip, FrameTarget::Private))) return hr;

    ComPtr<IMFSample> pFrame;
    hr = DeliverToCallback(pWork.Get(), &pFrame);
    if (FAILED(hr) || hr == S_FALSE) return hr;

    if (FAILED(hr = CopySampleData(pFrame.Get(), pOutput, false, FrameTarget::Host))) return hr;

    UINT32 bDiscontinuity = FALSE;
    if (SUCCEEDED(pWork->GetUINT32(MFSampleExtension_Discontinuity, &bDiscontinuity)) && bDiscontinuity)
        pOutput->SetUINT32(MFSampleExtension_Discontinuity, TRUE);
    return S_OK;
}

// Copies one frame, the rows reversed when bFlip is set. The frame length
// never exceeds either buffer: a buffer too small fails the frame.
HRESULT CMFTCallback::CopySampleData(IMFSample* pSource, IMFSample* pDestination, bool bFlip, FrameTarget target)
{
    if (!pSource || !pDestination) return E_POINTER;
    const DWORD cbFrame = m_frameCopy.FrameBytes();

    ComPtr<IMFMediaBuffer> pSourceBuffer, pDestinationBuffer;
    HRESULT hr = pSource->ConvertToContiguousBuffer(&pSourceBuffer);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = pDestination->ConvertToContiguousBuffer(&pDestinationBuffer))) return hr;

    CBufferLock sourceLock(pSourceBuffer.Get());
    if (FAILED(hr = sourceLock.Lock())) return hr;
    CBufferLock destinationLock(pDestinationBuffer.Get());
    if (FAILED(hr = destinationLock.Lock())) return hr;

    if (sourceLock.MaxLength() < cbFrame || destinationLock.MaxLength() < cbFrame) return MF_E_BUFFERTOOSMALL;

    m_frameCopy.Copy(destinationLock.Data(), sourceLock.Data(), bFlip, target);
    pDestinationBuffer->SetCurrentLength(cbFrame);
    return S_OK;
}
