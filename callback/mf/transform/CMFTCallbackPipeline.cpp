// The sample pipeline: one input sample held, one output sample produced.
#include "transform/CMFTCallback.h"

#include "diagnostics/Trace.h"
#include "diagnostics/TraceFailure.h"
#include "mf/FrameBufferLock.h"

#include <mfapi.h>

namespace
{
// At the verbose level: a frame that did not pass through the callback, and why.
void TraceFrameFate(IMFSample* pInput, const CallResult& result)
{
    const HRESULT hr = result.hr;
    FrameFate fate = result.fate;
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
    // A host that passes no sample takes one of the transform's own, when it may.
    IMFSample* const pHostSample = pOutputSamples[0].pSample;
    if (!pHostSample && !ProvidesSamples()) return E_INVALIDARG;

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

    FrameOutcome outcome = ProcessFrame(pInput.Get(), pHostSample);
    if (TraceVerboseOn()) TraceFrameFate(pInput.Get(), outcome);
    // A dropped frame yields no output; the next one carries the discontinuity.
    if (outcome.hr == S_FALSE)
    {
        m_bDiscontinuity = TRUE;
        return MF_E_TRANSFORM_NEED_MORE_INPUT;
    }
    if (FAILED(outcome.hr)) return outcome.hr;
    IMFSample* const pOutput = outcome.pFrame.Get();

    pOutputSamples[0].dwStatus = 0;
    *pdwStatus = 0;

    LONGLONG rtTime = 0, rtDuration = 0;
    RETURN_IF_FAILED(CopyTimes(pInput.Get(), pOutput, &rtTime, &rtDuration));
    // Written on every frame: a host that reuses its samples must not see an
    // old mark. A failed write is no reason to lose the frame. The mark is
    // cleared only once a frame has reached the host: a failed one keeps it.
    pOutput->SetUINT32(MFSampleExtension_Discontinuity, m_bDiscontinuity);
    m_bDiscontinuity = FALSE;
    SetPositionBase(rtTime, rtTime + rtDuration, 1.0);
    // The host owns the reference of a sample the transform provided.
    if (!pHostSample) pOutputSamples[0].pSample = outcome.pFrame.Detach();
    return S_OK;
}

// The input sample that goes out itself has its times already.
HRESULT CMFTCallback::CopyTimes(IMFSample* pInput, IMFSample* pOutput, LONGLONG* prtTime, LONGLONG* prtDuration)
{
    const bool bOther = pOutput != pInput;
    LONGLONG value = 0;
    if (SUCCEEDED(pInput->GetSampleDuration(&value)))
    {
        if (bOther) RETURN_IF_FAILED(pOutput->SetSampleDuration(value));
        *prtDuration = value;
    }
    if (SUCCEEDED(pInput->GetSampleTime(&value)))
    {
        if (bOther) RETURN_IF_FAILED(pOutput->SetSampleTime(value));
        *prtTime = value;
    }
    return S_OK;
}

namespace
{
// A sample's one buffer as it is; only a sample of several buffers is made
// contiguous, since that copies a 2-D buffer through its plain Lock. (Asking
// every sample for a contiguous buffer lost a Media Session's frames on Wine 8.)
HRESULT GetFrameBuffer(IMFSample* pSample, ComPtr<IMFMediaBuffer>& pBuffer)
{
    if (!pSample) return E_POINTER;
    DWORD cBuffers = 0;
    RETURN_IF_FAILED(pSample->GetBufferCount(&cBuffers));
    if (cBuffers == 1) return pSample->GetBufferByIndex(0, pBuffer.put());
    return pSample->ConvertToContiguousBuffer(pBuffer.put());
}
}

// The outcome's frame is the sample that goes to the host: its own
// (pHostSample), or one the transform provides when it passed none.
FrameOutcome CMFTCallback::ProcessFrame(IMFSample* pInput, IMFSample* pHostSample)
{
    // Nobody looks at the frame: it goes straight to the output, one copy
    // into the host's sample (none into one the transform provides).
    if (!IsCallbackBound())
        return pHostSample ? Outcome({ CopyUncalled(pInput, pHostSample) }, pHostSample) : ProvideUncalled(pInput);

    ComPtr<IMFSample> pWork;
    if (const HRESULT hr = CopyToWorkingFrame(pInput, pWork); FAILED(hr)) return Outcome({ hr });
    FrameOutcome outcome = DeliverToCallback(m_outFormat, pWork.Get());
    if (FAILED(outcome.hr) || outcome.hr == S_FALSE) return outcome;
    if (pHostSample) return Outcome({ CopyStageFrameToHost(outcome.pFrame.Get(), pHostSample), outcome.fate }, pHostSample);

    // The stage's own frame goes out: nothing more is copied.
    ComPtr<IMFSample> pProvided;
    const HRESULT hr = HandOutFrame(outcome.pFrame.Get(), pProvided.put());
    return Outcome({ SUCCEEDED(hr) ? S_OK : hr, outcome.fate }, pProvided.Get());
}

// Without a callback, rows in the output's order: the input sample itself
// goes out, so an upstream that recycles its samples sees it held until
// downstream lets go. A flip makes one copy, into a sample of the transform's.
FrameOutcome CMFTCallback::ProvideUncalled(IMFSample* pInput)
{
    if (!m_bFlip)
    {
        // The frame must fit as the copy would read it.
        ComPtr<IMFMediaBuffer> pInBuffer;
        HRESULT hr = GetFrameBuffer(pInput, pInBuffer);
        CFrameBufferLock inputLock(pInBuffer.Get(), FrameAccess::Read);
        if (SUCCEEDED(hr)) hr = inputLock.Lock(m_frameCopy.RowBytes(), m_frameCopy.Rows(), InputTopDown());
        return FAILED(hr) ? Outcome({ hr }) : Outcome({ S_OK }, pInput);
    }
    ComPtr<IMFSample> pWork, pProvided;
    HRESULT hr = CopyToWorkingFrame(pInput, pWork);
    if (SUCCEEDED(hr)) hr = HandOutFrame(pWork.Get(), pProvided.put());
    return Outcome({ hr }, pProvided.Get());
}

HRESULT CMFTCallback::CopyUncalled(IMFSample* pInput, IMFSample* pOutput)
{
    ComPtr<IMFMediaBuffer> pInBuffer, pOutBuffer;
    RETURN_IF_FAILED(GetFrameBuffer(pInput, pInBuffer));
    CFrameBufferLock inputLock(pInBuffer.Get(), FrameAccess::Read);
    RETURN_IF_FAILED(GetFrameBuffer(pOutput, pOutBuffer));
    RETURN_IF_FAILED(inputLock.Lock(m_frameCopy.RowBytes(), m_frameCopy.Rows(), InputTopDown()));
    return CopyToHost(inputLock.Plane(), pOutBuffer.Get(), OutputTopDown());
}

// The rows are put into the output's order on the way in: the callback sees
// the picture as the host will. The host's input is unlocked before the
// callback runs.
HRESULT CMFTCallback::CopyToWorkingFrame(IMFSample* pInput, ComPtr<IMFSample>& pWork)
{
    const UINT32 cbRow = m_frameCopy.RowBytes(), cRows = m_frameCopy.Rows();
    ComPtr<IMFMediaBuffer> pInBuffer;
    RETURN_IF_FAILED(GetFrameBuffer(pInput, pInBuffer));
    CFrameBufferLock inputLock(pInBuffer.Get(), FrameAccess::Read);
    FramePlane work;
    RETURN_IF_FAILED(GetWorkingFrame(m_inFormat.cbImage, pWork.put()));
    RETURN_IF_FAILED(FramePlaneOf(pWork.Get(), cbRow, cRows, OutputTopDown(), &work));
    RETURN_IF_FAILED(inputLock.Lock(cbRow, cRows, InputTopDown()));
    m_frameCopy.Copy(work, inputLock.Plane(), FrameTarget::Private);
    inputLock.Unlock();
    FrameBufferOf(pWork.Get())->SetCurrentLength(m_frameCopy.FrameBytes());
    return S_OK;
}

// The frame that goes on is one of the stage's own buffers.
HRESULT CMFTCallback::CopyStageFrameToHost(IMFSample* pFrame, IMFSample* pOutput)
{
    FramePlane frame;
    RETURN_IF_FAILED(FramePlaneOf(pFrame, m_frameCopy.RowBytes(), m_frameCopy.Rows(), OutputTopDown(), &frame));
    ComPtr<IMFMediaBuffer> pOutBuffer;
    RETURN_IF_FAILED(GetFrameBuffer(pOutput, pOutBuffer));
    return CopyToHost(frame, pOutBuffer.Get(), OutputTopDown());
}

// Copies one frame into the host's buffer, image row to image row: its row
// order is that of its type (bTopDown) unless it is a 2-D buffer, whose own
// scan line 0 and pitch say where its rows lie. No row is written outside the
// buffer: a buffer too small fails the frame.
HRESULT CMFTCallback::CopyToHost(const FramePlane& source, IMFMediaBuffer* pDestination, bool bTopDown)
{
    if (!pDestination) return E_POINTER;
    CFrameBufferLock destinationLock(pDestination, FrameAccess::Write);
    RETURN_IF_FAILED(destinationLock.Lock(m_frameCopy.RowBytes(), m_frameCopy.Rows(), bTopDown));
    m_frameCopy.Copy(destinationLock.Plane(), source, FrameTarget::Host);
    pDestination->SetCurrentLength(m_frameCopy.FrameBytes());
    return S_OK;
}
