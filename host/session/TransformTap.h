#pragma once
// The transform as the session's topology holds it in the host: every call
// goes straight to the transform, and each input sample it accepts is noted
// (its time in the timeline, and the count), so that what went into the
// transform is known without any guess at the file's frame rate. It also
// counts how the session asks for output, with a sample of its own or none
// (so that the transform provides it).

#include "InputTimeline.h"

#include "com/ComUnknown.h"
#include "util/CriticalSection.h"

#include <mftransform.h>

// Only what a topology asks of a synchronous transform: nothing else of the
// transform's is handed out under another identity.
class CTransformTap : public ComUnknown<IMFTransform>
{
public:
    // pTimeline must outlive the tap. One reference for the caller.
    static HRESULT Create(IMFTransform* pInner, CInputTimeline* pTimeline, CTransformTap** ppTap);

    // What became of the frames, for a transform that hands on at most one
    // frame for each it takes; from any thread.
    struct Counts
    {
        UINT32 accepted = 0;   // ProcessInput took it
        UINT32 handedOn = 0;   // ProcessOutput gave a frame for it
        UINT32 withheld = 0;   // ProcessOutput asked for more input instead
        UINT32 failed = 0;     // ProcessOutput failed with it
        UINT32 outputFailures = 0;
        HRESULT hrFirstOutputFailure = S_OK;
        UINT32 withSample = 0;     // ProcessOutput calls that passed a sample
        UINT32 withoutSample = 0;  // and those that passed none
    };
    Counts GetCounts();
    UINT32 Accepted() { return GetCounts().accepted; }

    // IMFTransform
    STDMETHODIMP GetStreamLimits(DWORD* pdwInputMinimum, DWORD* pdwInputMaximum, DWORD* pdwOutputMinimum,
                                 DWORD* pdwOutputMaximum) override;
    STDMETHODIMP GetStreamCount(DWORD* pcInputStreams, DWORD* pcOutputStreams) override;
    STDMETHODIMP GetStreamIDs(DWORD dwInputIDArraySize, DWORD* pdwInputIDs, DWORD dwOutputIDArraySize,
                              DWORD* pdwOutputIDs) override;
    STDMETHODIMP GetInputStreamInfo(DWORD dwInputStreamID, MFT_INPUT_STREAM_INFO* pStreamInfo) override;
    STDMETHODIMP GetOutputStreamInfo(DWORD dwOutputStreamID, MFT_OUTPUT_STREAM_INFO* pStreamInfo) override;
    STDMETHODIMP GetAttributes(IMFAttributes** pAttributes) override;
    STDMETHODIMP GetInputStreamAttributes(DWORD dwInputStreamID, IMFAttributes** pAttributes) override;
    STDMETHODIMP GetOutputStreamAttributes(DWORD dwOutputStreamID, IMFAttributes** pAttributes) override;
    STDMETHODIMP DeleteInputStream(DWORD dwStreamID) override;
    STDMETHODIMP AddInputStreams(DWORD cStreams, DWORD* adwStreamIDs) override;
    STDMETHODIMP GetInputAvailableType(DWORD dwInputStreamID, DWORD dwTypeIndex, IMFMediaType** ppType) override;
    STDMETHODIMP GetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex, IMFMediaType** ppType) override;
    STDMETHODIMP SetInputType(DWORD dwInputStreamID, IMFMediaType* pType, DWORD dwFlags) override;
    STDMETHODIMP SetOutputType(DWORD dwOutputStreamID, IMFMediaType* pType, DWORD dwFlags) override;
    STDMETHODIMP GetInputCurrentType(DWORD dwInputStreamID, IMFMediaType** ppType) override;
    STDMETHODIMP GetOutputCurrentType(DWORD dwOutputStreamID, IMFMediaType** ppType) override;
    STDMETHODIMP GetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags) override;
    STDMETHODIMP GetOutputStatus(DWORD* pdwFlags) override;
    STDMETHODIMP SetOutputBounds(LONGLONG hnsLowerBound, LONGLONG hnsUpperBound) override;
    STDMETHODIMP ProcessEvent(DWORD dwInputStreamID, IMFMediaEvent* pEvent) override;
    STDMETHODIMP ProcessMessage(MFT_MESSAGE_TYPE eMessage, ULONG_PTR ulParam) override;
    STDMETHODIMP ProcessInput(DWORD dwInputStreamID, IMFSample* pSample, DWORD dwFlags) override;
    STDMETHODIMP ProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount, MFT_OUTPUT_DATA_BUFFER* pOutputSamples,
                               DWORD* pdwStatus) override;

private:
    CTransformTap(IMFTransform* pInner, CInputTimeline* pTimeline) : m_pInner(pInner), m_pTimeline(pTimeline)
    {
        m_pInner->AddRef();
    }
    ~CTransformTap() override { m_pInner->Release(); }

    IMFTransform* const m_pInner;
    CInputTimeline* const m_pTimeline;
    CCritSec m_cs;
    Counts m_counts;
};
