/*
 * Drives the transform directly through IMFTransform, without a media session. Negotiate sets the
 * input type, then the output type, and records sizes and row order. Stream sends each frame in
 * with PushFrame and takes the results out with PullOutputs, which passes them through
 * HandleOutput to the COutputFrames object; m_pCurrentInput and m_currentIndex tell HandleOutput
 * which input they belong to. The transform must be created before Negotiate, and Negotiate must
 * succeed before Stream, because the host's output samples are sized from its result. Close comes
 * last.
 */
#include "TransformHost.h"

#include "creation/CallbackBinding.h"
#include "FrameMediaType.h"
#include "FrameSample.h"
#include "HostReport.h"
#include "PixelFormat.h"

#include "mf/DibLayout.h"
#include "util/BufferLock.h"

#include "QxFVCallback.h"

#include <mfapi.h>
#include <mferror.h>

#include <cstdio>
#include <cstring>

namespace
{
// More stream changes for one frame than this means the transform is stuck.
const int kMaxStreamChanges = 4;

// The ticks are turned to double before the division, so fractions of a millisecond survive:
// 25,000 ticks at 10,000,000 per second are 2.5 ms.
double ElapsedMs(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}

HRESULT CTransformHost::Load(const std::string& dllPath)
{
    return m_loader.LoadFromDll(dllPath, m_pTransform.put());
}

HRESULT CTransformHost::CreateRegistered(CreateRoute route, REFGUID subtype)
{
    return m_loader.CreateRegistered(route, subtype, m_pTransform.put());
}

HRESULT CTransformHost::BuildInputType(const CFrameSource& source, IMFMediaType** ppType)
{
    const PixelFormat& format = source.Format();
    // The transform's own partial type for the subtype is the start.
    ComPtr<IMFMediaType> pType;
    std::string offered;
    // The loop goes on after a match so that offered lists the whole choice for the message below;
    // the first match is the one kept.
    for (DWORD index = 0;; ++index)
    {
        ComPtr<IMFMediaType> pAvailable;
        HRESULT hr = m_pTransform->GetInputAvailableType(0, index, pAvailable.put());
        if (hr == MF_E_NO_MORE_TYPES) break;
        if (FAILED(hr)) return ReportFailure(hr, "GetInputAvailableType " + std::to_string(index) + " failed");
        GUID subtype = GUID_NULL;
        pAvailable->GetGUID(MF_MT_SUBTYPE, &subtype);
        const PixelFormat* pKnown = FindPixelFormatBySubtype(subtype);
        offered += (offered.empty() ? "" : ", ") + std::string(pKnown ? pKnown->pszName : "other");
        if (subtype == *format.pSubtype && !pType) pType = pAvailable;
        if (index > 64) break;
    }
    if (!pType)
    {
        ReportMessage(std::string("the transform does not offer ") + format.pszName + " (it offers: " + offered + ")");
        return MF_E_INVALIDMEDIATYPE;
    }

    HRESULT hr = SetFrameAttributes(pType.Get(), source);
    if (FAILED(hr)) return ReportFailure(hr, "building the input type failed");
    *ppType = pType.Detach();
    return S_OK;
}

HRESULT CTransformHost::Negotiate(const CFrameSource& source, bool bFlip, bool bProvideSamples)
{
    m_width = source.Width();
    m_height = source.Height();
    m_bitCount = source.Format().bitCount;
    m_bInTopDown = source.IsTopDown();
    m_bFlip = bFlip;
    m_cbImage = static_cast<UINT32>(DibImageBytes(m_bitCount, m_width, m_height));
    const std::string description = std::to_string(m_width) + "x" + std::to_string(m_height) + " "
                                    + source.Format().pszName;

    ComPtr<IMFMediaType> pInType;
    HRESULT hr = BuildInputType(source, pInType.put());
    if (FAILED(hr)) return hr;
    // The input type goes first: SetOutputType asks for an available output type, which a
    // transform may offer only once its input type is known.
    if (FAILED(hr = m_pTransform->SetInputType(0, pInType.Get(), 0)))
        return ReportFailure(hr, "the transform refused the input type " + description);
    if (FAILED(hr = SetOutputType(bFlip)))
        return ReportFailure(hr, "the transform refused the output type " + description);

    // Sample provision is switched on before GetOutputStreamInfo, so that the flags read next can
    // reflect it.
    if (bProvideSamples && FAILED(hr = LetTransformProvideSamples(m_pTransform.Get()))) return hr;
    MFT_OUTPUT_STREAM_INFO info{};
    if (FAILED(hr = m_pTransform->GetOutputStreamInfo(0, &info))) return ReportFailure(hr, "GetOutputStreamInfo failed");
    m_bProvided = bProvideSamples;
    if (m_bProvided && !(info.dwFlags & (MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES | MFT_OUTPUT_STREAM_PROVIDES_SAMPLES)))
    {
        ReportMessage("the transform does not offer to provide its output samples");
        return E_UNEXPECTED;
    }
    if (info.cbSize < m_cbImage)
    {
        ReportMessage("the transform asks for output samples of " + std::to_string(info.cbSize)
                      + " bytes, less than one " + description + " frame of " + std::to_string(m_cbImage));
        return E_UNEXPECTED;
    }
    m_cbOutputSample = info.cbSize;
    return S_OK;
}

HRESULT CTransformHost::SetOutputType(bool bFlip)
{
    ComPtr<IMFMediaType> pOutType;
    HRESULT hr = m_pTransform->GetOutputAvailableType(0, 0, pOutType.put());
    if (FAILED(hr)) return hr;
    // The stride is a signed number kept in a UINT32, and its sign gives the row order. With
    // bFlip, -32 is read as 4294967264 and stored back as 32, which turns bottom-up into top-down.
    // A type without the attribute is set as offered.
    UINT32 stride = 0;
    if (bFlip && SUCCEEDED(pOutType->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)))
        hr = pOutType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(-static_cast<INT32>(stride)));
    if (SUCCEEDED(hr)) hr = m_pTransform->SetOutputType(0, pOutType.Get(), 0);
    if (FAILED(hr)) return hr;

    // The row order of what comes out follows the output type that was set.
    ComPtr<IMFMediaType> pCurrent;
    if (FAILED(hr = m_pTransform->GetOutputCurrentType(0, pCurrent.put()))) return hr;
    // A positive stride means top-down; a missing one counts as bottom-up, the usual order of RGB
    // DIBs.
    m_bOutTopDown = SUCCEEDED(pCurrent->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)) && static_cast<INT32>(stride) > 0;
    return S_OK;
}

HRESULT CTransformHost::BindCallback(IUnknown* pCallback, bool bCallInSameThread)
{
    return ::BindCallback(m_pTransform.Get(), pCallback, bCallInSameThread);
}

HRESULT CTransformHost::UnbindCallback()
{
    return ::UnbindCallback(m_pTransform.Get());
}

HRESULT CTransformHost::ProcessStreamMessage(MFT_MESSAGE_TYPE message, const char* pszName)
{
    HRESULT hr = m_pTransform->ProcessMessage(message, 0);
    if (FAILED(hr)) return ReportFailure(hr, std::string("ProcessMessage ") + pszName + " failed");
    return S_OK;
}

HRESULT CTransformHost::Stream(CFrameSource& source, COutputFrames* pOutput, bool bCheckPassthrough,
                               CStreamStats* pStats, CProgressLine* pProgress)
{
    m_pStats = pStats;
    m_pOutput = pOutput;
    m_bCheckPassthrough = bCheckPassthrough;

    HRESULT hr = ProcessStreamMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, "BEGIN_STREAMING");
    if (SUCCEEDED(hr)) hr = ProcessStreamMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, "START_OF_STREAM");

    CDibImage image;
    for (UINT32 index = 0; SUCCEEDED(hr) && index < source.FrameCount(); ++index)
    {
        std::string why;
        if (FAILED(hr = source.Read(index, &image, &why)))
        {
            ReportMessage(why);
            return hr;
        }
        // The one image is reused for every frame; the pointer holds the right pixels because
        // PullOutputs runs before the next Read overwrites them.
        m_pCurrentInput = &image;
        m_currentIndex = index;

        ComPtr<IMFSample> pInput;
        if (FAILED(hr = MakeFrameSample(image, pInput.put()))) return ReportFailure(hr, "making an input sample failed");
        // The times form a plain grid: frame 3 starts at 3 * kFrameDuration. The product is taken
        // in 64 bits.
        pInput->SetSampleTime(static_cast<LONGLONG>(index) * kFrameDuration);
        pInput->SetSampleDuration(kFrameDuration);

        double ms = 0;
        if (FAILED(hr = PushFrame(index, pInput.Get(), &ms))) return hr;
        UINT32 delivered = 0;
        if (FAILED(hr = PullOutputs(&delivered, &ms))) return hr;
        // An input that yields no output counts as withheld. One that yields 2 still adds a single
        // frame time, covering its push and all its pulls.
        if (delivered == 0) ++m_pStats->withheld;
        m_pStats->AddFrameTime(ms);
        if (pProgress) pProgress->Update(index + 1);
    }
    // Frames that come out on the drain have no input image to be compared with, so HandleOutput
    // passes null for them; m_currentIndex stays at the last frame.
    m_pCurrentInput = nullptr;
    if (FAILED(hr)) return hr;

    // Whatever the transform still holds comes out with the drain.
    if (FAILED(hr = ProcessStreamMessage(MFT_MESSAGE_NOTIFY_END_OF_STREAM, "END_OF_STREAM"))) return hr;
    if (FAILED(hr = ProcessStreamMessage(MFT_MESSAGE_COMMAND_DRAIN, "COMMAND_DRAIN"))) return hr;
    double ms = 0;
    UINT32 delivered = 0;
    if (FAILED(hr = PullOutputs(&delivered, &ms))) return hr;
    if (delivered) ReportMessage("the transform delivered " + std::to_string(delivered) + " frames on drain");
    return ProcessStreamMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, "END_STREAMING");
}

HRESULT CTransformHost::PushFrame(UINT32 index, IMFSample* pInput, double* pMs)
{
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    HRESULT hr = m_pTransform->ProcessInput(0, pInput, 0);
    *pMs += ElapsedMs(start);
    if (FAILED(hr)) return ReportFailure(hr, "ProcessInput of frame " + std::to_string(index) + " failed");
    ++m_pStats->framesIn;
    return S_OK;
}

// Asks for output until the transform wants more input, which is the normal end and returns S_OK.
// *pDelivered and *pMs are added to, not reset, so the caller sets them first; Stream carries the
// time of PushFrame over this way.
HRESULT CTransformHost::PullOutputs(UINT32* pDelivered, double* pMs)
{
    int streamChanges = 0;
    for (;;)
    {
        ComPtr<IMFSample> pOutput;
        HRESULT hr = m_bProvided ? S_OK : MakeSample(m_cbOutputSample, pOutput.put(), nullptr);
        if (FAILED(hr)) return ReportFailure(hr, "making an output sample failed");

        MFT_OUTPUT_DATA_BUFFER buffer{};
        buffer.dwStreamID = 0;
        buffer.pSample = pOutput.Get();
        DWORD status = 0;
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        hr = m_pTransform->ProcessOutput(0, 1, &buffer, &status);
        *pMs += ElapsedMs(start);
        // The caller owns an event collection that the transform hands back, so it is released
        // before any of the returns below.
        if (buffer.pEvents) buffer.pEvents->Release();

        if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) return S_OK;
        if (hr == MF_E_TRANSFORM_STREAM_CHANGE)
        {
            // The count is per call: 4 changes are followed and the 5th ends the run. After a
            // change the loop starts over with a new sample.
            if (++streamChanges > kMaxStreamChanges) return ReportFailure(hr, "the transform keeps asking for a new output type");
            ++m_pStats->streamChanges;
            if (FAILED(hr = SetOutputType(m_bFlip))) return ReportFailure(hr, "renegotiating the output type failed");
            continue;
        }
        // The host owns the reference of a sample the transform provided.
        if (m_bProvided) pOutput.Attach(buffer.pSample);
        // This test comes after the attach, so that a provided sample is released on failure as
        // well.
        if (FAILED(hr)) return ReportFailure(hr, "ProcessOutput failed");
        if (m_bProvided && !pOutput)
        {
            ReportMessage("ProcessOutput provided no output sample");
            return E_UNEXPECTED;
        }
        // Without provision the transform has to fill the sample it was given; another pointer
        // would mean that the frame is elsewhere. With provision both are the same after the
        // attach.
        if (buffer.pSample != pOutput.Get())
        {
            ReportMessage("ProcessOutput replaced the host's output sample");
            return E_UNEXPECTED;
        }
        ++*pDelivered;
        if (FAILED(hr = HandleOutput(pOutput.Get()))) return hr;
    }
}

HRESULT CTransformHost::HandleOutput(IMFSample* pOutput)
{
    UINT32 bDiscontinuity = FALSE;
    pOutput->GetUINT32(MFSampleExtension_Discontinuity, &bDiscontinuity);
    LONGLONG time = -1, duration = -1;
    pOutput->GetSampleTime(&time);
    pOutput->GetSampleDuration(&duration);

    ComPtr<IMFMediaBuffer> pBuffer;
    // A sample may hold several buffers; this gives one block with all the data, so that Take can
    // read from a single pointer.
    HRESULT hr = pOutput->ConvertToContiguousBuffer(pBuffer.put());
    if (FAILED(hr)) return ReportFailure(hr, "reading an output sample failed");
    // lock is declared after pBuffer, so it is destroyed before the buffer reference goes. Take
    // gets a pointer into the locked buffer and runs while lock still exists.
    CBufferLock lock(pBuffer.Get());
    if (FAILED(hr = lock.Lock())) return ReportFailure(hr, "locking an output buffer failed");
    return m_pOutput->Take(m_currentIndex, lock.Data(), lock.CurrentLength(), time, duration, bDiscontinuity != FALSE,
                           m_bCheckPassthrough ? m_pCurrentInput : nullptr);
}

void CTransformHost::Close()
{
    // The transform's code may be in the loader's DLL, so its reference has to go before the
    // loader asks whether the DLL can be unloaded.
    m_pTransform.Reset();
    m_loader.Close();
}
