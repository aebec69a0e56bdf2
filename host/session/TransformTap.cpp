/*
 * Stands between the session and a transform, forwarding each call unchanged while it keeps
 * account of the frames. ProcessInput counts a frame as accepted and notes its time in the
 * timeline; ProcessOutput later settles that frame as handed on, withheld or failed. A frame is
 * still inside while accepted exceeds the sum of those three. The counts are shared between
 * threads under m_cs, which is not held during calls into the transform. The tap owns a reference
 * to the transform but only borrows the timeline.
 */
#include "TransformTap.h"

#include <mferror.h>

#include <new>

// Apart from a null ppTap, each failure leaves *ppTap null. The tap takes its own reference to
// pInner, so the caller still has to release its own.
HRESULT CTransformTap::Create(IMFTransform* pInner, CInputTimeline* pTimeline, CTransformTap** ppTap)
{
    if (!ppTap) return E_POINTER;
    *ppTap = nullptr;
    if (!pInner || !pTimeline) return E_INVALIDARG;
    *ppTap = new (std::nothrow) CTransformTap(pInner, pTimeline);
    return *ppTap ? S_OK : E_OUTOFMEMORY;
}

// Like the other plain forwarders below, this returns the transform's own HRESULT and takes no
// lock, since m_pInner never changes after construction.
STDMETHODIMP CTransformTap::GetStreamLimits(DWORD* pdwInputMinimum, DWORD* pdwInputMaximum,
                                            DWORD* pdwOutputMinimum, DWORD* pdwOutputMaximum)
{
    return m_pInner->GetStreamLimits(pdwInputMinimum, pdwInputMaximum, pdwOutputMinimum, pdwOutputMaximum);
}

STDMETHODIMP CTransformTap::GetStreamCount(DWORD* pcInputStreams, DWORD* pcOutputStreams)
{
    return m_pInner->GetStreamCount(pcInputStreams, pcOutputStreams);
}

STDMETHODIMP CTransformTap::GetStreamIDs(DWORD dwInputIDArraySize, DWORD* pdwInputIDs, DWORD dwOutputIDArraySize,
                                         DWORD* pdwOutputIDs)
{
    return m_pInner->GetStreamIDs(dwInputIDArraySize, pdwInputIDs, dwOutputIDArraySize, pdwOutputIDs);
}

STDMETHODIMP CTransformTap::GetInputStreamInfo(DWORD dwInputStreamID, MFT_INPUT_STREAM_INFO* pStreamInfo)
{
    return m_pInner->GetInputStreamInfo(dwInputStreamID, pStreamInfo);
}

STDMETHODIMP CTransformTap::GetOutputStreamInfo(DWORD dwOutputStreamID, MFT_OUTPUT_STREAM_INFO* pStreamInfo)
{
    return m_pInner->GetOutputStreamInfo(dwOutputStreamID, pStreamInfo);
}

// The caller gets the transform's own attribute store, not a copy made here, so what it sets there
// reaches the transform directly.
STDMETHODIMP CTransformTap::GetAttributes(IMFAttributes** pAttributes)
{
    return m_pInner->GetAttributes(pAttributes);
}

STDMETHODIMP CTransformTap::GetInputStreamAttributes(DWORD dwInputStreamID, IMFAttributes** pAttributes)
{
    return m_pInner->GetInputStreamAttributes(dwInputStreamID, pAttributes);
}

STDMETHODIMP CTransformTap::GetOutputStreamAttributes(DWORD dwOutputStreamID, IMFAttributes** pAttributes)
{
    return m_pInner->GetOutputStreamAttributes(dwOutputStreamID, pAttributes);
}

STDMETHODIMP CTransformTap::DeleteInputStream(DWORD dwStreamID)
{
    return m_pInner->DeleteInputStream(dwStreamID);
}

STDMETHODIMP CTransformTap::AddInputStreams(DWORD cStreams, DWORD* adwStreamIDs)
{
    return m_pInner->AddInputStreams(cStreams, adwStreamIDs);
}

STDMETHODIMP CTransformTap::GetInputAvailableType(DWORD dwInputStreamID, DWORD dwTypeIndex, IMFMediaType** ppType)
{
    return m_pInner->GetInputAvailableType(dwInputStreamID, dwTypeIndex, ppType);
}

STDMETHODIMP CTransformTap::GetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex, IMFMediaType** ppType)
{
    return m_pInner->GetOutputAvailableType(dwOutputStreamID, dwTypeIndex, ppType);
}

// A new type, or a mere test of one, leaves the counts alone: they run on across format changes.
STDMETHODIMP CTransformTap::SetInputType(DWORD dwInputStreamID, IMFMediaType* pType, DWORD dwFlags)
{
    return m_pInner->SetInputType(dwInputStreamID, pType, dwFlags);
}

STDMETHODIMP CTransformTap::SetOutputType(DWORD dwOutputStreamID, IMFMediaType* pType, DWORD dwFlags)
{
    return m_pInner->SetOutputType(dwOutputStreamID, pType, dwFlags);
}

STDMETHODIMP CTransformTap::GetInputCurrentType(DWORD dwInputStreamID, IMFMediaType** ppType)
{
    return m_pInner->GetInputCurrentType(dwInputStreamID, ppType);
}

STDMETHODIMP CTransformTap::GetOutputCurrentType(DWORD dwOutputStreamID, IMFMediaType** ppType)
{
    return m_pInner->GetOutputCurrentType(dwOutputStreamID, ppType);
}

STDMETHODIMP CTransformTap::GetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags)
{
    return m_pInner->GetInputStatus(dwInputStreamID, pdwFlags);
}

STDMETHODIMP CTransformTap::GetOutputStatus(DWORD* pdwFlags)
{
    return m_pInner->GetOutputStatus(pdwFlags);
}

STDMETHODIMP CTransformTap::SetOutputBounds(LONGLONG hnsLowerBound, LONGLONG hnsUpperBound)
{
    return m_pInner->SetOutputBounds(hnsLowerBound, hnsUpperBound);
}

// The result must go back as it is: success codes other than S_OK can tell the pipeline what to do
// with the event.
STDMETHODIMP CTransformTap::ProcessEvent(DWORD dwInputStreamID, IMFMediaEvent* pEvent)
{
    return m_pInner->ProcessEvent(dwInputStreamID, pEvent);
}

// Flush and drain messages do not reset the counts, which cover the tap's whole life.
STDMETHODIMP CTransformTap::ProcessMessage(MFT_MESSAGE_TYPE eMessage, ULONG_PTR ulParam)
{
    return m_pInner->ProcessMessage(eMessage, ulParam);
}

STDMETHODIMP CTransformTap::ProcessInput(DWORD dwInputStreamID, IMFSample* pSample, DWORD dwFlags)
{
    // The time is read before the call: the transform may hand the sample on.
    LONGLONG time = 0;
    // A sample without a time still goes in and is counted, but leaves no entry in the timeline.
    const bool bTimed = pSample && SUCCEEDED(pSample->GetSampleTime(&time));
    HRESULT hr = m_pInner->ProcessInput(dwInputStreamID, pSample, dwFlags);
    // A refused sample, as with MF_E_NOTACCEPTING, is not counted: it can be offered again, and
    // would otherwise be counted twice.
    if (hr != S_OK) return hr;
    {
        // The inner braces release the lock before the timeline is called, so the two are never
        // entangled.
        CAutoLock lock(m_cs);
        ++m_counts.accepted;
    }
    if (bTimed) m_pTimeline->Add(time);
    return hr;
}

STDMETHODIMP CTransformTap::ProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount,
                                          MFT_OUTPUT_DATA_BUFFER* pOutputSamples, DWORD* pdwStatus)
{
    // Whether a sample came is read before the call: the transform may fill it in.
    const bool bAsked = pOutputSamples && cOutputBufferCount;
    // Only the first buffer is looked at, for the one output stream the counts describe.
    const bool bSampleGiven = bAsked && pOutputSamples[0].pSample;
    const HRESULT hr = m_pInner->ProcessOutput(dwFlags, cOutputBufferCount, pOutputSamples, pdwStatus);
    // Taken only after the transform has answered, so a slow frame does not hold up a thread
    // calling GetCounts.
    CAutoLock lock(m_cs);
    // Counts each call that brought a buffer, whatever its result, so these two can add up to more
    // than the frames.
    if (bAsked) ++(bSampleGiven ? m_counts.withSample : m_counts.withoutSample);
    // Only an answer while a frame is in counts for that frame: the session
    // also asks after each output whether another is ready.
    const bool bFrameIn = m_counts.accepted > m_counts.handedOn + m_counts.withheld + m_counts.failed;
    // Example: with accepted 3 and handedOn 2, S_OK makes handedOn 3. The session's next call then
    // gets MF_E_TRANSFORM_NEED_MORE_INPUT with no frame in, and withheld stays as it is. A stream
    // change matches no branch: the frame remains in, and a later call settles it.
    if (hr == S_OK && bFrameIn)
        ++m_counts.handedOn;
    else if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT && bFrameIn)
        ++m_counts.withheld;
    else if (FAILED(hr) && hr != MF_E_TRANSFORM_NEED_MORE_INPUT && hr != MF_E_TRANSFORM_STREAM_CHANGE)
    {
        // A transform that fails an output has lost the frame.
        if (bFrameIn) ++m_counts.failed;
        // The old value is zero only at the first failure, so later ones do not replace its code.
        // Failures with no frame in are counted here too, so this can exceed failed.
        if (!m_counts.outputFailures++) m_counts.hrFirstOutputFailure = hr;
    }
    return hr;
}

// Copies the whole struct under one lock, so that sums across its fields agree. KeepFramesGoing
// relies on this when it compares accepted with the three outcomes.
CTransformTap::Counts CTransformTap::GetCounts()
{
    CAutoLock lock(m_cs);
    return m_counts;
}
