#pragma once
// A transform in front of another: forwards every call unchanged and counts
// how the pipeline asks for output, with a sample of its own or none (so
// that the transform provides it). It shows what a Media Session does with a
// transform that can provide its samples.

#include "util/ComPtr.h"

#include <mftransform.h>

class COutputSampleCount : public IMFTransform
{
public:
    // One reference for the caller.
    static HRESULT Create(IMFTransform* pInner, COutputSampleCount** ppCount);

    // ProcessOutput calls that passed a sample, and those that passed none.
    LONG WithSample() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_cWithSample), 0, 0); }
    LONG WithoutSample() const
    {
        return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_cWithoutSample), 0, 0);
    }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IMFTransform
    STDMETHODIMP GetStreamLimits(DWORD* pdwInputMinimum, DWORD* pdwInputMaximum, DWORD* pdwOutputMinimum,
                                 DWORD* pdwOutputMaximum) override;
    STDMETHODIMP GetStreamCount(DWORD* pcInputStreams, DWORD* pcOutputStreams) override;
    STDMETHODIMP GetStreamIDs(DWORD dwInputIDArraySize, DWORD* pdwInputIDs, DWORD dwOutputIDArraySize,
                              DWORD* pdwOutputIDs) override;
    STDMETHODIMP GetInputStreamInfo(DWORD dwInputStreamID, MFT_INPUT_STREAM_INFO* pStreamInfo) override;
    STDMETHODIMP GetOutputStreamInfo(DWORD dwOutputStreamID, MFT_OUTPUT_STREAM_INFO* pStreamInfo) override;
    STDMETHODIMP GetAttributes(IMFAttributes** ppAttributes) override;
    STDMETHODIMP GetInputStreamAttributes(DWORD dwInputStreamID, IMFAttributes** ppAttributes) override;
    STDMETHODIMP GetOutputStreamAttributes(DWORD dwOutputStreamID, IMFAttributes** ppAttributes) override;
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
    explicit COutputSampleCount(IMFTransform* pInner) : m_pInner(pInner) {}
    virtual ~COutputSampleCount() = default;

    volatile LONG m_cRef = 1;
    ComPtr<IMFTransform> m_pInner;
    volatile LONG m_cWithSample = 0;
    volatile LONG m_cWithoutSample = 0;
};
