#pragma once
// The video callback transform: one input and one output stream of
// uncompressed RGB video; every frame passes through the callback stage.

#include "callback/CCallback.h"
#include "transform/VideoTypeRules.h"
#include "mf/BaseObject.h"
#include "mf/FrameCopy.h"
#include "util/ComPtr.h"
#include "util/CriticalSection.h"
#include "util/SlimLock.h"

#include <mftransform.h>
#include <mferror.h>

class CMFTCallback : public MediaFoundationSamples::BaseObject, public IMFTransform, public CCallback
{
public:
    static HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv);

    // A settings notification keeps the transform alive while it runs, so a
    // release never waits for one on another thread (CMFTCallbackNotification.cpp).
    NotificationHold AddRefForNotification() override;
    void ReleaseAfterNotification() override;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMFTransform, each traced around its body (CMFTCallbackEntry.cpp).
    // Stream model: bodies in CMFTCallback.cpp.
    HRESULT STDMETHODCALLTYPE GetStreamLimits(DWORD* pdwInputMinimum, DWORD* pdwInputMaximum,
                                              DWORD* pdwOutputMinimum, DWORD* pdwOutputMaximum) override;
    HRESULT STDMETHODCALLTYPE GetStreamCount(DWORD* pcInputStreams, DWORD* pcOutputStreams) override;
    HRESULT STDMETHODCALLTYPE GetStreamIDs(DWORD dwInputIDArraySize, DWORD* pdwInputIDs,
                                           DWORD dwOutputIDArraySize, DWORD* pdwOutputIDs) override;
    HRESULT STDMETHODCALLTYPE GetInputStreamInfo(DWORD dwInputStreamID, MFT_INPUT_STREAM_INFO* pStreamInfo) override;
    HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD dwOutputStreamID, MFT_OUTPUT_STREAM_INFO* pStreamInfo) override;
    HRESULT STDMETHODCALLTYPE GetAttributes(IMFAttributes** ppAttributes) override;
    HRESULT STDMETHODCALLTYPE GetInputStreamAttributes(DWORD dwInputStreamID, IMFAttributes** ppAttributes) override;
    HRESULT STDMETHODCALLTYPE GetOutputStreamAttributes(DWORD dwOutputStreamID, IMFAttributes** ppAttributes) override;
    HRESULT STDMETHODCALLTYPE DeleteInputStream(DWORD dwStreamID) override;
    HRESULT STDMETHODCALLTYPE AddInputStreams(DWORD cStreams, DWORD* adwStreamIDs) override;
    HRESULT STDMETHODCALLTYPE GetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags) override;
    HRESULT STDMETHODCALLTYPE GetOutputStatus(DWORD* pdwFlags) override;
    HRESULT STDMETHODCALLTYPE SetOutputBounds(LONGLONG hnsLowerBound, LONGLONG hnsUpperBound) override;
    HRESULT STDMETHODCALLTYPE ProcessEvent(DWORD dwInputStreamID, IMFMediaEvent* pEvent) override;
    HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE eMessage, ULONG_PTR ulParam) override;

    // Negotiation: bodies in CMFTCallbackTypes.cpp.
    HRESULT STDMETHODCALLTYPE GetInputAvailableType(DWORD dwInputStreamID, DWORD dwTypeIndex, IMFMediaType** ppType) override;
    HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex, IMFMediaType** ppType) override;
    HRESULT STDMETHODCALLTYPE SetInputType(DWORD dwInputStreamID, IMFMediaType* pType, DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE SetOutputType(DWORD dwOutputStreamID, IMFMediaType* pType, DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE GetInputCurrentType(DWORD dwInputStreamID, IMFMediaType** ppType) override;
    HRESULT STDMETHODCALLTYPE GetOutputCurrentType(DWORD dwOutputStreamID, IMFMediaType** ppType) override;

    // Samples: bodies in CMFTCallbackPipeline.cpp.
    HRESULT STDMETHODCALLTYPE ProcessInput(DWORD dwInputStreamID, IMFSample* pSample, DWORD dwFlags) override;
    HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount,
                                            MFT_OUTPUT_DATA_BUFFER* pOutputSamples, DWORD* pdwStatus) override;

    // IQxFVCallback: the palette members (CMFTCallbackPalette.cpp).
    HRESULT STDMETHODCALLTYPE get_InputPalette(VARIANT* pVal) override;
    HRESULT STDMETHODCALLTYPE put_OutputPalette(VARIANT newVal) override;
    HRESULT STDMETHODCALLTYPE get_OutputPalette(VARIANT* pVal) override;

    // Asks the host to renegotiate the output type before the next frame,
    // for the palette of lGeneration (StorePalette). Only an output type set
    // after the change began ends it.
    void RaiseFormatChange(LONG lGeneration);

    // Read by tests: the state that the stage and the pipeline rely on.
    BOOL FlipForTesting() const { return m_bFlip; }
    // The benchmark compares both ways of storing into the host's buffers.
    void SetStreamingToHostForTesting(bool bStreaming) { m_frameCopy.SetStreamingToHost(bStreaming); }
    bool StreamsToHostForTesting() const { return m_frameCopy.StreamsToHost(); }

private:
    CMFTCallback();
    ~CMFTCallback() override;

    // The bodies of the IMFTransform operations, which trace their arguments
    // and results around them (CMFTCallbackEntry.cpp).
    HRESULT OnGetStreamLimits(DWORD* pdwInputMinimum, DWORD* pdwInputMaximum, DWORD* pdwOutputMinimum,
                              DWORD* pdwOutputMaximum);
    HRESULT OnGetStreamCount(DWORD* pcInputStreams, DWORD* pcOutputStreams);
    HRESULT OnGetInputStreamInfo(DWORD dwInputStreamID, MFT_INPUT_STREAM_INFO* pStreamInfo);
    HRESULT OnGetOutputStreamInfo(DWORD dwOutputStreamID, MFT_OUTPUT_STREAM_INFO* pStreamInfo);
    HRESULT OnGetAttributes(IMFAttributes** ppAttributes);
    HRESULT OnGetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags);
    HRESULT OnGetOutputStatus(DWORD* pdwFlags);
    HRESULT OnProcessMessage(MFT_MESSAGE_TYPE eMessage, ULONG_PTR ulParam);
    HRESULT OnGetInputAvailableType(DWORD dwInputStreamID, DWORD dwTypeIndex, IMFMediaType** ppType);
    HRESULT OnGetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex, IMFMediaType** ppType);
    HRESULT OnSetInputType(DWORD dwInputStreamID, IMFMediaType* pType, DWORD dwFlags);
    HRESULT OnSetOutputType(DWORD dwOutputStreamID, IMFMediaType* pType, DWORD dwFlags);
    HRESULT OnGetInputCurrentType(DWORD dwInputStreamID, IMFMediaType** ppType);
    HRESULT OnGetOutputCurrentType(DWORD dwOutputStreamID, IMFMediaType** ppType);
    HRESULT OnProcessInput(DWORD dwInputStreamID, IMFSample* pSample, DWORD dwFlags);
    HRESULT OnProcessOutput(DWORD dwFlags, DWORD cOutputBufferCount, MFT_OUTPUT_DATA_BUFFER* pOutputSamples,
                            DWORD* pdwStatus);

    // Both sides have one stream, numbered 0: MF_E_INVALIDSTREAMNUMBER for
    // any other. Checked after the arguments, before the transform lock.
    static HRESULT CheckStreamID(DWORD dwStreamID) { return dwStreamID == 0 ? S_OK : MF_E_INVALIDSTREAMNUMBER; }

    // Negotiation helpers (CMFTCallbackTypes.cpp).
    HRESULT CheckInputType(IMFMediaType* pmt);
    HRESULT CheckOutputType(IMFMediaType* pmt, BOOL* pbFlip);
    HRESULT ApplyInputType(IMFMediaType* pmt);
    HRESULT ApplyOutputType(IMFMediaType* pmt, BOOL bFlip);
    void ValidateTypePair();
    // The generation of the change asked for, 0 when none.
    LONG PendingFormatChange() const;
    // Under the transform lock: a change is asked for and there is an output
    // type to change.
    bool FormatChangePending() const;
    // Palette helpers (CMFTCallbackPalette.cpp).
    LONG StorePalette(const void* pData, ULONGLONG cbData);
    HRESULT ApplyOutputPalette(IMFMediaType* pType);
    bool OutputTakesPalette() const;

    // Pipeline helpers (CMFTCallbackPipeline.cpp).
    FrameOutcome ProcessFrame(IMFSample* pInput, IMFSample* pHostSample);
    FrameOutcome ProvideUncalled(IMFSample* pInput);
    HRESULT CopyUncalled(IMFSample* pInput, IMFSample* pOutput);
    HRESULT CopyToWorkingFrame(IMFSample* pInput, ComPtr<IMFSample>& pWork);
    HRESULT CopyStageFrameToHost(IMFSample* pFrame, IMFSample* pOutput);
    bool OutputTopDown() const { return m_outFormat.bTopDown != FALSE; }
    // The input's rows run the other way when the pair flips.
    bool InputTopDown() const { return OutputTopDown() != (m_bFlip != FALSE); }
    HRESULT CopyToHost(const FramePlane& source, IMFMediaBuffer* pDestination, bool bTopDown);
    HRESULT CopyTimes(IMFSample* pInput, IMFSample* pOutput, LONGLONG* prtTime, LONGLONG* prtDuration);

    volatile LONG m_nRefCount = 1;

    // The transform lock; taken after the store's lock, before the callback lock.
    CCritSec m_csTransform;

    ComPtr<IMFSample> m_pHeldSample;
    ComPtr<IMFMediaType> m_pInType;
    ComPtr<IMFMediaType> m_pOutType;

    // Derived from the applied types; the output's is what the callback is
    // told about each frame.
    InputFormat m_inFormat;
    OutputFormat m_outFormat;
    // The output's row order is the opposite of the input's.
    BOOL m_bFlip = FALSE;
    // A frame was dropped since the last one that reached the host: the next
    // one is marked as a discontinuity.
    BOOL m_bDiscontinuity = FALSE;

    // S_OK while the current pair of types may carry frames.
    HRESULT m_hrTypePair = MF_E_TRANSFORM_TYPE_NOT_SET;

    // The palette generation whose format change the host has yet to answer
    // by setting the output type (0: none). Raised by the automation
    // interface without the transform lock; ended under it, by a set that
    // began after it was raised.
    volatile LONG m_lFormatChange = 0;

    // How a frame of the input type is copied; chosen when the type is set.
    CFrameCopy m_frameCopy;

    // Written by the OutputPalette property, read by the output types offered.
    CSlimLock m_paletteLock;
    RGBQUAD m_rgbPalette[256] = {};
    BOOL m_bPaletteSet = FALSE;
    LONG m_lPaletteGeneration = 0;  // palettes put so far
};
