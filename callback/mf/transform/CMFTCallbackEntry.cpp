// The IMFTransform operations as a host calls them: each traces its arguments
// and its result at the verbose level around the body that does the work.
#include "transform/CMFTCallback.h"

#include "diagnostics/CTraceCall.h"

// Puts a tracing shell around the transform's COM entry points. A CTraceCall is built from the raw
// arguments before anything checks them, then the matching On... body runs as the argument of
// call.Result, whose value goes back to the host. No lock is taken at this level: the negotiation
// and sample bodies take the transform lock themselves and have let go of it by the time the
// result is traced. Operations the transform does not support have no body and answer E_NOTIMPL
// here.
HRESULT STDMETHODCALLTYPE CMFTCallback::GetStreamLimits(DWORD* pdwInputMinimum, DWORD* pdwInputMaximum,
                                                        DWORD* pdwOutputMinimum, DWORD* pdwOutputMaximum)
{
    // The first %s takes the operation's name, so the format holds one specifier more than the
    // arguments listed after it. Pointers are printed as addresses and not followed, so a null one
    // is harmless here.
    CTraceCall call("GetStreamLimits", "\n%s (%p, %p, %p, %p)\n", pdwInputMinimum, pdwInputMaximum, pdwOutputMinimum,
                    pdwOutputMaximum);
    return call.Result(OnGetStreamLimits(pdwInputMinimum, pdwInputMaximum, pdwOutputMinimum, pdwOutputMaximum));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetStreamCount(DWORD* pcInputStreams, DWORD* pcOutputStreams)
{
    CTraceCall call("GetStreamCount", "\n%s (%p, %p)\n", pcInputStreams, pcOutputStreams);
    return call.Result(OnGetStreamCount(pcInputStreams, pcOutputStreams));
}

// The stream identifiers are 0 for the input and 0 for the output.
HRESULT STDMETHODCALLTYPE CMFTCallback::GetStreamIDs(DWORD dwInputIDArraySize, DWORD* pdwInputIDs,
                                                     DWORD dwOutputIDArraySize, DWORD* pdwOutputIDs)
{
    CTraceCall call("GetStreamIDs", "\n%s (%lu, %p, %lu, %p)\n", dwInputIDArraySize, pdwInputIDs, dwOutputIDArraySize,
                    pdwOutputIDs);
    // E_NOTIMPL is how a transform with fixed streams says that its identifiers run from 0
    // upwards; neither array is written. CheckStreamID relies on the same numbering.
    return call.Result(E_NOTIMPL);
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetInputStreamInfo(DWORD dwInputStreamID, MFT_INPUT_STREAM_INFO* pStreamInfo)
{
    CTraceCall call("GetInputStreamInfo", "\n%s (stream = %lu, %p)\n", dwInputStreamID, pStreamInfo);
    return call.Result(OnGetInputStreamInfo(dwInputStreamID, pStreamInfo));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetOutputStreamInfo(DWORD dwOutputStreamID, MFT_OUTPUT_STREAM_INFO* pStreamInfo)
{
    CTraceCall call("GetOutputStreamInfo", "\n%s (stream = %lu, %p)\n", dwOutputStreamID, pStreamInfo);
    return call.Result(OnGetOutputStreamInfo(dwOutputStreamID, pStreamInfo));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetAttributes(IMFAttributes** ppAttributes)
{
    CTraceCall call("GetAttributes", "\n%s (%p)\n", ppAttributes);
    return call.Result(OnGetAttributes(ppAttributes));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetInputStreamAttributes(DWORD dwInputStreamID, IMFAttributes** ppAttributes)
{
    CTraceCall call("GetInputStreamAttributes", "\n%s (stream = %lu, %p)\n", dwInputStreamID, ppAttributes);
    // The stream number is not checked, so stream 5 gets E_NOTIMPL too rather than
    // MF_E_INVALIDSTREAMNUMBER, and *ppAttributes is left as it was.
    return call.Result(E_NOTIMPL);
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetOutputStreamAttributes(DWORD dwOutputStreamID, IMFAttributes** ppAttributes)
{
    CTraceCall call("GetOutputStreamAttributes", "\n%s (stream = %lu, %p)\n", dwOutputStreamID, ppAttributes);
    return call.Result(E_NOTIMPL);
}

HRESULT STDMETHODCALLTYPE CMFTCallback::DeleteInputStream(DWORD dwStreamID)
{
    CTraceCall call("DeleteInputStream", "\n%s (stream = %lu)\n", dwStreamID);
    return call.Result(E_NOTIMPL);
}

HRESULT STDMETHODCALLTYPE CMFTCallback::AddInputStreams(DWORD cStreams, DWORD* adwStreamIDs)
{
    CTraceCall call("AddInputStreams", "\n%s (%lu, %p)\n", cStreams, adwStreamIDs);
    // The stream layout is fixed at one input and one output, so adding is refused just as
    // deleting is.
    return call.Result(E_NOTIMPL);
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags)
{
    CTraceCall call("GetInputStatus", "\n%s (stream = %lu, %p)\n", dwInputStreamID, pdwFlags);
    return call.Result(OnGetInputStatus(dwInputStreamID, pdwFlags));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetOutputStatus(DWORD* pdwFlags)
{
    CTraceCall call("GetOutputStatus", "\n%s (%p)\n", pdwFlags);
    return call.Result(OnGetOutputStatus(pdwFlags));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::SetOutputBounds(LONGLONG hnsLowerBound, LONGLONG hnsUpperBound)
{
    // LONGLONG is 64 bits wide and needs %I64d; %ld would read half of it, since long has 32 bits
    // on Windows.
    CTraceCall call("SetOutputBounds", "\n%s (%I64d, %I64d)\n", hnsLowerBound, hnsUpperBound);
    return call.Result(E_NOTIMPL);
}

HRESULT STDMETHODCALLTYPE CMFTCallback::ProcessEvent(DWORD dwInputStreamID, IMFMediaEvent* pEvent)
{
    CTraceCall call("ProcessEvent", "\n%s (stream = %lu, %p)\n", dwInputStreamID, pEvent);
    return call.Result(E_NOTIMPL);
}

HRESULT STDMETHODCALLTYPE CMFTCallback::ProcessMessage(MFT_MESSAGE_TYPE eMessage, ULONG_PTR ulParam)
{
    // The casts make the variadic arguments match the format: %08X wants an unsigned int, and %p
    // wants a pointer, which ULONG_PTR equals in width on both 32-bit and 64-bit builds.
    CTraceCall call("ProcessMessage", "\n%s (message = 0x%08X, param = %p)\n", static_cast<unsigned>(eMessage),
                    reinterpret_cast<void*>(ulParam));
    return call.Result(OnProcessMessage(eMessage, ulParam));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetInputAvailableType(DWORD dwInputStreamID, DWORD dwTypeIndex,
                                                              IMFMediaType** ppType)
{
    CTraceCall call("GetInputAvailableType", "\n%s (stream = %lu, index = %lu, %p)\n", dwInputStreamID, dwTypeIndex,
                    ppType);
    // A host counts the index up from 0 until MF_E_NO_MORE_TYPES, so that failure code in the
    // trace is the normal end of the enumeration.
    return call.Result(OnGetInputAvailableType(dwInputStreamID, dwTypeIndex, ppType));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex,
                                                               IMFMediaType** ppType)
{
    CTraceCall call("GetOutputAvailableType", "\n%s (stream = %lu, index = %lu, %p)\n", dwOutputStreamID, dwTypeIndex,
                    ppType);
    // Depends on the input type: without one the body answers MF_E_TRANSFORM_TYPE_NOT_SET for
    // every index. With one, index 0 gives a copy of it, with the stored palette if it is 8-bit,
    // and index 1 already gives MF_E_NO_MORE_TYPES.
    return call.Result(OnGetOutputAvailableType(dwOutputStreamID, dwTypeIndex, ppType));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::SetInputType(DWORD dwInputStreamID, IMFMediaType* pType, DWORD dwFlags)
{
    CTraceCall call("SetInputType", "\n%s (stream = %lu, type = %p, flags = 0x%lX)\n", dwInputStreamID, pType, dwFlags);
    // A null type clears the input type, even with the test-only flag and while a sample is held.
    // Other types are refused while a sample is held.
    return call.Result(OnSetInputType(dwInputStreamID, pType, dwFlags));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::SetOutputType(DWORD dwOutputStreamID, IMFMediaType* pType, DWORD dwFlags)
{
    CTraceCall call("SetOutputType", "\n%s (stream = %lu, type = %p, flags = 0x%lX)\n", dwOutputStreamID, pType,
                    dwFlags);
    // Unlike the input side, a new type is accepted with a sample held if a format change is
    // pending, since that sample waits for this very call.
    return call.Result(OnSetOutputType(dwOutputStreamID, pType, dwFlags));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetInputCurrentType(DWORD dwInputStreamID, IMFMediaType** ppType)
{
    CTraceCall call("GetInputCurrentType", "\n%s (stream = %lu, %p)\n", dwInputStreamID, ppType);
    return call.Result(OnGetInputCurrentType(dwInputStreamID, ppType));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::GetOutputCurrentType(DWORD dwOutputStreamID, IMFMediaType** ppType)
{
    CTraceCall call("GetOutputCurrentType", "\n%s (stream = %lu, %p)\n", dwOutputStreamID, ppType);
    return call.Result(OnGetOutputCurrentType(dwOutputStreamID, ppType));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::ProcessInput(DWORD dwInputStreamID, IMFSample* pSample, DWORD dwFlags)
{
    CTraceCall call("ProcessInput", "\n%s (stream = %lu, sample = %p, flags = 0x%lX)\n", dwInputStreamID, pSample,
                    dwFlags);
    // The body holds one sample at a time: a second call before ProcessOutput has consumed the
    // first gets MF_E_NOTACCEPTING.
    return call.Result(OnProcessInput(dwInputStreamID, pSample, dwFlags));
}

HRESULT STDMETHODCALLTYPE CMFTCallback::ProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount,
                                                      MFT_OUTPUT_DATA_BUFFER* pOutputSamples, DWORD* pdwStatus)
{
    CTraceCall call("ProcessOutput", "\n%s (flags = 0x%lX, count = %lu, buffers = %p, status = %p)\n", dwFlags,
                    cOutputBufferCount, pOutputSamples, pdwStatus);
    // Two failure codes are ordinary here: MF_E_TRANSFORM_NEED_MORE_INPUT when no sample is held
    // or the frame was dropped, and MF_E_TRANSFORM_STREAM_CHANGE when the output type must be set
    // again. The latter keeps the held sample for the next call.
    return call.Result(OnProcessOutput(dwFlags, cOutputBufferCount, pOutputSamples, pdwStatus));
}
