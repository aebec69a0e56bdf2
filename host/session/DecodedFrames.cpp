/*
 * Decodes the video of a media source ahead of its use and hands the frames out in order as RGB
 * samples. Open prepares the source reader, adds a converter if the decoded type is not RGB, and
 * starts a thread. That thread reads, converts and pushes samples into a bounded queue, from which
 * MakeSample takes them without waiting. The frame count and the failure code are shared between
 * threads under m_cs. Close gives up the queue first and then waits for the thread.
 */
#include "DecodedFrames.h"

#include "TopologyChain.h"

#include <mfapi.h>
#include <mferror.h>

#include <memory>

namespace
{
const GUID kVideoProcessor = { 0x88753b26, 0x5b24, 0x49bd, { 0xb2, 0xe7, 0x0c, 0x44, 0x5c, 0x78, 0xc9, 0x82 } };
const DWORD kVideo = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
// Frames decoded ahead of the session: a few, and no more than about 64 MB.
const size_t kMostAhead = 8;
// Divided by the frame size in Open to get the queue's capacity.
const UINT64 kAheadBytes = 64ull << 20;

bool IsRgb(const GUID& subtype) { return subtype == MFVideoFormat_RGB32 || subtype == MFVideoFormat_RGB24; }

// The reader's type with another subtype and a top-down stride.
HRESULT MakeRgb32(IMFMediaType* pDecoded, IMFMediaType** ppType)
{
    // The frame size is required; without it no type is made. A missing frame rate is tolerated
    // and simply left out.
    UINT32 width = 0, height = 0;
    HRESULT hr = MFGetAttributeSize(pDecoded, MF_MT_FRAME_SIZE, &width, &height);
    ComPtr<IMFMediaType> pType;
    if (SUCCEEDED(hr)) hr = MFCreateMediaType(pType.put());
    if (FAILED(hr)) return hr;
    pType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    pType->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    MFSetAttributeSize(pType.Get(), MF_MT_FRAME_SIZE, width, height);
    UINT32 numerator = 0, denominator = 0;
    if (SUCCEEDED(MFGetAttributeRatio(pDecoded, MF_MT_FRAME_RATE, &numerator, &denominator)))
        MFSetAttributeRatio(pType.Get(), MF_MT_FRAME_RATE, numerator, denominator);
    MFSetAttributeRatio(pType.Get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
    // A positive stride means top-down rows. At 1920x1080 it is 7680 bytes, and the sample size
    // below is 8294400.
    pType->SetUINT32(MF_MT_DEFAULT_STRIDE, width * 4);
    pType->SetUINT32(MF_MT_SAMPLE_SIZE, width * 4 * height);
    pType->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
    pType->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    pType->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    *ppType = pType.Detach();
    return S_OK;
}
}

CDecodedFrames::~CDecodedFrames()
{
    Close();
}

// Works once per object: the reader is kept even when a later step fails, so another call returns
// E_UNEXPECTED. On success the caller owns the returned type.
HRESULT CDecodedFrames::Open(IMFMediaSource* pSource, IMFMediaType** ppType)
{
    if (!pSource || !ppType) return E_POINTER;
    if (m_pReader) return E_UNEXPECTED;
    HRESULT hr = MFCreateSourceReaderFromMediaSource(pSource, nullptr, m_pReader.put());
    ComPtr<IMFMediaType> pDecoded;
    if (SUCCEEDED(hr)) hr = m_pReader->GetCurrentMediaType(kVideo, pDecoded.put());
    GUID subtype = GUID_NULL;
    if (SUCCEEDED(hr)) hr = pDecoded->GetGUID(MF_MT_SUBTYPE, &subtype);
    if (FAILED(hr)) return hr;
    m_description = "source reader (" + CTopologyChain::DescribeType(pDecoded.Get()) + ")";
    ComPtr<IMFMediaType> pRgb;
    // RGB32 and RGB24 pass through as decoded. m_pConverter then stays null, which is what
    // ReadNext tests.
    if (IsRgb(subtype))
        pRgb = pDecoded;
    else if (FAILED(hr = OpenConverter(pDecoded.Get(), pRgb.put())))
        return hr;
    UINT32 cbFrame = 0;
    // A type without a usable sample size falls back on the converter's output size; if that is
    // zero too, the capacity is kMostAhead.
    if (FAILED(pRgb->GetUINT32(MF_MT_SAMPLE_SIZE, &cbFrame)) || cbFrame == 0) cbFrame = m_cbOutput;
    const UINT64 fits = cbFrame ? kAheadBytes / cbFrame : kMostAhead;
    // Between 2 and 8 frames. RGB32 at 1920x1080 gives 67108864 / 8294400 = 8, at 2560x1440 it
    // gives 4, and larger frames still get 2 even beyond the byte limit.
    m_ahead.SetCapacity(static_cast<size_t>(fits < 2 ? 2 : fits > kMostAhead ? kMostAhead : fits));
    // Started last, because the thread uses the reader, the converter and the queue at once, and
    // the capacity must be set before the first Push.
    m_hThread.Reset(CreateThread(nullptr, 0, DecodeThread, this, 0, nullptr));
    if (!m_hThread) return HRESULT_FROM_WIN32(GetLastError());
    *ppType = pRgb.Detach();
    return S_OK;
}

void CDecodedFrames::Close()
{
    if (!m_hThread) return;
    // Must come before the wait: the thread may be blocked in Push on a full queue, and abandoning
    // wakes it and makes Push return false. Frames still queued are discarded.
    m_ahead.Abandon();
    WaitForSingleObject(m_hThread.Get(), INFINITE);
    m_hThread.Reset();
}

DWORD WINAPI CDecodedFrames::DecodeThread(void* pParameter)
{
    CDecodedFrames* pThis = static_cast<CDecodedFrames*>(pParameter);
    const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    pThis->Decode();
    // Only a successful CoInitializeEx may be balanced; decoding goes ahead either way.
    if (SUCCEEDED(hrCom)) CoUninitialize();
    return 0;
}

// Thread body: runs until the stream ends, a read or conversion fails, or Close abandons the
// queue.
void CDecodedFrames::Decode()
{
    for (;;)
    {
        ComPtr<IMFSample> pSample;
        const HRESULT hr = ReadNext(pSample.put());
        if (FAILED(hr))
        {
            // Stored before Finish below, so that MakeSample finds the code once it sees the queue
            // finished.
            CAutoLock lock(m_cs);
            m_hrFailure = hr;
        }
        if (FAILED(hr) || !pSample) break;
        {
            // Counted before Push, which may block, so the count can run ahead of the frames
            // handed out.
            CAutoLock lock(m_cs);
            ++m_decoded;
        }
        if (!m_ahead.Push(pSample)) break;
    }
    // Reached from each way out of the loop. Frames already queued can still be taken before the
    // end is reported.
    m_ahead.Finish();
}

UINT32 CDecodedFrames::Decoded()
{
    CAutoLock lock(m_cs);
    return m_decoded;
}

HRESULT CDecodedFrames::Failure()
{
    CAutoLock lock(m_cs);
    return m_hrFailure;
}

HRESULT CDecodedFrames::OpenConverter(IMFMediaType* pDecoded, IMFMediaType** ppRgb)
{
    ComPtr<IMFMediaType> pRgb;
    HRESULT hr = MakeRgb32(pDecoded, pRgb.put());
    if (FAILED(hr)) return hr;
    hr = CoCreateInstance(kVideoProcessor, nullptr, CLSCTX_INPROC_SERVER, IID_IMFTransform,
                          reinterpret_cast<void**>(m_pConverter.put()));
    if (SUCCEEDED(hr)) hr = m_pConverter->SetInputType(0, pDecoded, 0);
    if (SUCCEEDED(hr)) hr = m_pConverter->SetOutputType(0, pRgb.Get(), 0);
    MFT_OUTPUT_STREAM_INFO info = {};
    if (SUCCEEDED(hr)) hr = m_pConverter->GetOutputStreamInfo(0, &info);
    if (FAILED(hr)) return hr;
    UINT32 cbImage = 0;
    pRgb->GetUINT32(MF_MT_SAMPLE_SIZE, &cbImage);
    // The larger of what the converter asks for and what the image needs, so each output buffer
    // satisfies both.
    m_cbOutput = info.cbSize > cbImage ? info.cbSize : cbImage;
    m_description += " -> video processor (" + CTopologyChain::DescribeType(pRgb.Get()) + ")";
    *ppRgb = pRgb.Detach();
    return S_OK;
}

HRESULT CDecodedFrames::MakeSample(UINT32 index, IMFSample** ppSample)
{
    // Each index is served once and in sequence. E_PENDING leaves m_nextIndex alone, so the same
    // index can be asked for again. After Close there is no thread handle and requests are
    // refused.
    if (!ppSample) return E_POINTER;
    // The source asks in order, from the first frame on.
    if (!m_hThread || index != m_nextIndex) return MF_E_INVALIDREQUEST;
    // Waiting here would hold the session's work queue, which the reader
    // needs to decode (Wine 8): the source asks again instead.
    ComPtr<IMFSample> pSample;
    // addressof passes the smart pointer itself, whatever its own & operator may do.
    const auto take = m_ahead.TryPop(std::addressof(pSample));
    if (take == CBoundedQueue<ComPtr<IMFSample>>::Take::Empty) return E_PENDING;
    if (take == CBoundedQueue<ComPtr<IMFSample>>::Take::Finished)
    {
        // Reached only when the queue is drained, so frames decoded before a failure are delivered
        // first and the failure after them.
        const HRESULT hr = Failure();
        return FAILED(hr) ? hr : MF_E_END_OF_STREAM;
    }
    ++m_nextIndex;
    *ppSample = pSample.Detach();
    return S_OK;
}

// *ppSample stays null at the end of the stream.
HRESULT CDecodedFrames::ReadNext(IMFSample** ppSample)
{
    DWORD stream = 0, flags = 0;
    LONGLONG time = 0;
    ComPtr<IMFSample> pDecoded;
    HRESULT hr = m_pReader->ReadSample(kVideo, 0, &stream, &flags, &time, pDecoded.put());
    if (FAILED(hr)) return hr;
    // No sample counts as the end only with the end-of-stream flag; otherwise it is an error that
    // stops decoding.
    if (!pDecoded) return (flags & MF_SOURCE_READERF_ENDOFSTREAM) ? S_OK : E_UNEXPECTED;
    if (!m_pConverter)
    {
        *ppSample = pDecoded.Detach();
        return S_OK;
    }
    return Convert(pDecoded.Get(), ppSample);
}

// Expects one output for each input; any failure of ProcessOutput is passed on and ends the
// decoding. A new sample is made each time because earlier ones may still be queued or in use.
HRESULT CDecodedFrames::Convert(IMFSample* pDecoded, IMFSample** ppRgb)
{
    HRESULT hr = m_pConverter->ProcessInput(0, pDecoded, 0);
    ComPtr<IMFSample> pSample;
    ComPtr<IMFMediaBuffer> pBuffer;
    if (SUCCEEDED(hr)) hr = MFCreateSample(pSample.put());
    if (SUCCEEDED(hr)) hr = MFCreateMemoryBuffer(m_cbOutput, pBuffer.put());
    if (SUCCEEDED(hr)) hr = pSample->AddBuffer(pBuffer.Get());
    if (FAILED(hr)) return hr;
    MFT_OUTPUT_DATA_BUFFER output = {};
    output.pSample = pSample.Get();
    DWORD status = 0;
    hr = m_pConverter->ProcessOutput(0, 1, &output, &status);
    // Events belong to the caller, so they are released before the result is examined.
    if (output.pEvents) output.pEvents->Release();
    if (FAILED(hr)) return hr;
    *ppRgb = pSample.Detach();
    return S_OK;
}
