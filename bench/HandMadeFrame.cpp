/*
 * Copies one frame between two Media Foundation samples with direct platform calls, and times it.
 * HandMadeFrame gets the single buffer of each sample through OneBuffer, copies under both locks,
 * then sets length, times and discontinuity mark. TimeHandMadeFrame puts the clock around that
 * whole call.
 */
#include "HandMadeFrame.h"

#include "Benchmark.h"
#include "FrameFloor.h"
#include "util/ComPtr.h"

#include <mfapi.h>
#include <mferror.h>

namespace
{
HRESULT OneBuffer(IMFSample* pSample, ComPtr<IMFMediaBuffer>& pBuffer)
{
    DWORD cBuffers = 0;
    HRESULT hr = pSample->GetBufferCount(&cBuffers);
    if (FAILED(hr)) return hr;
    // Zero buffers end here too, with the same error code.
    if (cBuffers != 1) return MF_E_SAMPLE_HAS_TOO_MANY_BUFFERS;
    hr = pSample->GetBufferByIndex(0, pBuffer.put());
    if (FAILED(hr)) return hr;
    // Asked of every buffer: a 2-D one says where its rows lie.
    ComPtr<IMF2DBuffer> p2D;
    pBuffer->QueryInterface(IID_PPV_ARGS(p2D.put()));
    // A 2-D buffer is refused, since the caller copies the frame as one flat block.
    return p2D ? E_NOTIMPL : S_OK;
}

// A duration or time that the input lacks is skipped and is no error.
HRESULT CopyTimes(IMFSample* pInput, IMFSample* pOutput)
{
    LONGLONG value = 0;
    if (SUCCEEDED(pInput->GetSampleDuration(&value))) pOutput->SetSampleDuration(value);
    if (SUCCEEDED(pInput->GetSampleTime(&value))) pOutput->SetSampleTime(value);
    return S_OK;
}
}

HRESULT HandMadeFrame(IMFSample* pInput, IMFSample* pOutput, DWORD cbFrame)
{
    // Handed over: counted and held until the frame is out.
    DWORD cBuffers = 0;
    pInput->GetBufferCount(&cBuffers);
    ComPtr<IMFSample> pHeld(pInput);

    ComPtr<IMFMediaBuffer> pInBuffer, pOutBuffer;
    HRESULT hr = OneBuffer(pHeld.Get(), pInBuffer);
    if (SUCCEEDED(hr)) hr = OneBuffer(pOutput, pOutBuffer);
    if (FAILED(hr)) return hr;
    BYTE* pSource = nullptr;
    BYTE* pDestination = nullptr;
    DWORD cbSource = 0, cbDestination = 0;
    if (FAILED(hr = pInBuffer->Lock(&pSource, &cbSource, nullptr))) return hr;
    if (FAILED(hr = pOutBuffer->Lock(&pDestination, &cbDestination, nullptr)))
    {
        // The input is already locked at this point and must not stay so.
        pInBuffer->Unlock();
        return hr;
    }
    if (cbSource >= cbFrame && cbDestination >= cbFrame) CopyToOutput(pDestination, pSource, cbFrame);
    // Writing through the locked pointer does not change the buffer's recorded length, so it is
    // set explicitly.
    pOutBuffer->SetCurrentLength(cbFrame);
    pOutBuffer->Unlock();
    pInBuffer->Unlock();
    CopyTimes(pHeld.Get(), pOutput);
    pOutput->SetUINT32(MFSampleExtension_Discontinuity, FALSE);
    return S_OK;
}

double TimeHandMadeFrame(IMFSample* pInput, IMFSample* pOutput, DWORD cbFrame)
{
    const double start = NowMicroseconds();
    const HRESULT hr = HandMadeFrame(pInput, pOutput, cbFrame);
    const double elapsed = NowMicroseconds() - start;
    return FAILED(hr) ? -1.0 : elapsed;
}
