/*
 * Stands in front of an IMFTransform and passes calls on to it, tallying on the way how
 * ProcessOutput is called. Streams, types, attributes, events and samples stay the business of the
 * inner transform, whose results and error codes come back untouched. Only ProcessOutput adds
 * something of its own: it bumps one of two counters, then forwards. Both counters change by
 * interlocked increments, so they can be read while the pipeline's threads are still calling.
 */
#include "OutputSampleCount.h"

#include <new>

// The out pointer is cleared before pInner is tested, so a caller that passes a null transform
// gets E_POINTER and a null result. The null has to be turned away here, because the forwarding
// methods use m_pInner without a test.
HRESULT COutputSampleCount::Create(IMFTransform* pInner, COutputSampleCount** ppCount)
{
    if (!ppCount) return E_POINTER;
    *ppCount = nullptr;
    if (!pInner) return E_POINTER;
    *ppCount = new (std::nothrow) COutputSampleCount(pInner);
    // The nothrow form of new gives null instead of throwing, which becomes E_OUTOFMEMORY here. On
    // success the count already stands at 1, and that reference is the caller's.
    return *ppCount ? S_OK : E_OUTOFMEMORY;
}

// Interfaces other than these two are refused, even if the inner transform has them: handing out
// the inner object's pointer would break COM's identity rule and let later calls go past the
// counters.
STDMETHODIMP COutputSampleCount::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMFTransform)
    {
        *ppv = static_cast<IMFTransform*>(this);
        // The pointer handed out carries its own reference: after Create and one query the count
        // is 2, and it takes two Release calls to delete the object.
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) COutputSampleCount::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) COutputSampleCount::Release()
{
    // The new count is kept in a local, since m_cRef may not be read once the object has deleted
    // itself.
    const LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return static_cast<ULONG>(cRef);
}

// Counts calls, not frames: the count goes up before the inner transform answers, so a call that
// ends in MF_E_TRANSFORM_NEED_MORE_INPUT is in it too. Only the first buffer is looked at; a call
// with two buffers adds one.
STDMETHODIMP COutputSampleCount::ProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount,
                                               MFT_OUTPUT_DATA_BUFFER* pOutputSamples, DWORD* pdwStatus)
{
    // This must come before the forward, because a transform that provides its own samples writes
    // them into pSample, and the call would then look as if the pipeline had passed one. A null
    // array or zero buffers count as neither, and the inner transform still gets the call to
    // answer.
    if (pOutputSamples && cOutputBufferCount)
        InterlockedIncrement(pOutputSamples[0].pSample ? &m_cWithSample : &m_cWithoutSample);
    return m_pInner->ProcessOutput(dwFlags, cOutputBufferCount, pOutputSamples, pdwStatus);
}

// Every other call goes to the transform as it came.
STDMETHODIMP COutputSampleCount::GetStreamLimits(DWORD* pdwInputMinimum, DWORD* pdwInputMaximum,
                                                 DWORD* pdwOutputMinimum, DWORD* pdwOutputMaximum)
{
    return m_pInner->GetStreamLimits(pdwInputMinimum, pdwInputMaximum, pdwOutputMinimum, pdwOutputMaximum);
}

STDMETHODIMP COutputSampleCount::GetStreamCount(DWORD* pcInputStreams, DWORD* pcOutputStreams)
{
    return m_pInner->GetStreamCount(pcInputStreams, pcOutputStreams);
}

STDMETHODIMP COutputSampleCount::GetStreamIDs(DWORD dwInputIDArraySize, DWORD* pdwInputIDs,
                                              DWORD dwOutputIDArraySize, DWORD* pdwOutputIDs)
{
    return m_pInner->GetStreamIDs(dwInputIDArraySize, pdwInputIDs, dwOutputIDArraySize, pdwOutputIDs);
}

STDMETHODIMP COutputSampleCount::GetInputStreamInfo(DWORD dwInputStreamID, MFT_INPUT_STREAM_INFO* pStreamInfo)
{
    return m_pInner->GetInputStreamInfo(dwInputStreamID, pStreamInfo);
}

// The flags that say whether the transform provides output samples pass through as they are, so
// the counter does not sway the choice it is there to observe.
STDMETHODIMP COutputSampleCount::GetOutputStreamInfo(DWORD dwOutputStreamID, MFT_OUTPUT_STREAM_INFO* pStreamInfo)
{
    return m_pInner->GetOutputStreamInfo(dwOutputStreamID, pStreamInfo);
}

STDMETHODIMP COutputSampleCount::GetAttributes(IMFAttributes** ppAttributes)
{
    return m_pInner->GetAttributes(ppAttributes);
}

STDMETHODIMP COutputSampleCount::GetInputStreamAttributes(DWORD dwInputStreamID, IMFAttributes** ppAttributes)
{
    return m_pInner->GetInputStreamAttributes(dwInputStreamID, ppAttributes);
}

STDMETHODIMP COutputSampleCount::GetOutputStreamAttributes(DWORD dwOutputStreamID, IMFAttributes** ppAttributes)
{
    return m_pInner->GetOutputStreamAttributes(dwOutputStreamID, ppAttributes);
}

STDMETHODIMP COutputSampleCount::DeleteInputStream(DWORD dwStreamID)
{
    return m_pInner->DeleteInputStream(dwStreamID);
}

STDMETHODIMP COutputSampleCount::AddInputStreams(DWORD cStreams, DWORD* adwStreamIDs)
{
    return m_pInner->AddInputStreams(cStreams, adwStreamIDs);
}

// The inner transform's error for an index past its last type passes through too, so a caller's
// enumeration ends where it would without the wrapper.
STDMETHODIMP COutputSampleCount::GetInputAvailableType(DWORD dwInputStreamID, DWORD dwTypeIndex,
                                                       IMFMediaType** ppType)
{
    return m_pInner->GetInputAvailableType(dwInputStreamID, dwTypeIndex, ppType);
}

STDMETHODIMP COutputSampleCount::GetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex,
                                                        IMFMediaType** ppType)
{
    return m_pInner->GetOutputAvailableType(dwOutputStreamID, dwTypeIndex, ppType);
}

// No type is kept here: one set through the wrapper is set on the inner transform itself, and one
// set there beforehand is what GetInputCurrentType reports here.
STDMETHODIMP COutputSampleCount::SetInputType(DWORD dwInputStreamID, IMFMediaType* pType, DWORD dwFlags)
{
    return m_pInner->SetInputType(dwInputStreamID, pType, dwFlags);
}

STDMETHODIMP COutputSampleCount::SetOutputType(DWORD dwOutputStreamID, IMFMediaType* pType, DWORD dwFlags)
{
    return m_pInner->SetOutputType(dwOutputStreamID, pType, dwFlags);
}

STDMETHODIMP COutputSampleCount::GetInputCurrentType(DWORD dwInputStreamID, IMFMediaType** ppType)
{
    return m_pInner->GetInputCurrentType(dwInputStreamID, ppType);
}

STDMETHODIMP COutputSampleCount::GetOutputCurrentType(DWORD dwOutputStreamID, IMFMediaType** ppType)
{
    return m_pInner->GetOutputCurrentType(dwOutputStreamID, ppType);
}

STDMETHODIMP COutputSampleCount::GetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags)
{
    return m_pInner->GetInputStatus(dwInputStreamID, pdwFlags);
}

STDMETHODIMP COutputSampleCount::GetOutputStatus(DWORD* pdwFlags)
{
    return m_pInner->GetOutputStatus(pdwFlags);
}

STDMETHODIMP COutputSampleCount::SetOutputBounds(LONGLONG hnsLowerBound, LONGLONG hnsUpperBound)
{
    return m_pInner->SetOutputBounds(hnsLowerBound, hnsUpperBound);
}

STDMETHODIMP COutputSampleCount::ProcessEvent(DWORD dwInputStreamID, IMFMediaEvent* pEvent)
{
    return m_pInner->ProcessEvent(dwInputStreamID, pEvent);
}

// A flush or drain leaves the counters alone; they run on for the life of the object.
STDMETHODIMP COutputSampleCount::ProcessMessage(MFT_MESSAGE_TYPE eMessage, ULONG_PTR ulParam)
{
    return m_pInner->ProcessMessage(eMessage, ulParam);
}

STDMETHODIMP COutputSampleCount::ProcessInput(DWORD dwInputStreamID, IMFSample* pSample, DWORD dwFlags)
{
    return m_pInner->ProcessInput(dwInputStreamID, pSample, dwFlags);
}
