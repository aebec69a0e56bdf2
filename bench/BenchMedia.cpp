/*
 * Builds the types, samples and transforms of the frame benchmarks and times frames through them.
 * A frame size yields a media type, the types configure a transform, and the transform then
 * reports the frame's byte count, by which samples and floor buffers are sized. Single frames are
 * timed through the transform, and the comparison loop interleaves them with the floor's copies on
 * buffers of the same size.
 */
#include "BenchMedia.h"

#include "Benchmark.h"
#include "TurnSamples.h"
#include "transform/CMFTCallback.h"
#include "util/BufferLock.h"

#include <cstring>
#include <vector>

// Order matters: the cold-cache runs take entry 0 and the hand-off size refers to entry 1.
const FrameSize g_BenchSizes[5] = {
    { "64x64 RGB32", &MFVideoFormat_RGB32, 32, 64, 64 },
    { "640x480 RGB32", &MFVideoFormat_RGB32, 32, 640, 480 },
    { "1920x1080 RGB32", &MFVideoFormat_RGB32, 32, 1920, 1080 },
    { "3840x2160 RGB32", &MFVideoFormat_RGB32, 32, 3840, 2160 },
    { "1920x1080 RGB24", &MFVideoFormat_RGB24, 24, 1920, 1080 },
};
const FrameSize& g_HandOffSize = g_BenchSizes[1];

UINT32 RowBytes(const FrameSize& size)
{
    // Rounds the bits up to whole 32-bit units. Three 24-bit pixels: 72 + 31 = 103, shifted to 12,
    // masked to 12, so 9 bytes of pixels take a 12-byte row.
    return ((size.bitCount * size.width + 31) >> 3) & ~3u;
}

ComPtr<IMFMediaType> MakeBenchType(const FrameSize& size, bool bTopDown)
{
    const UINT32 rowBytes = RowBytes(size);
    ComPtr<IMFMediaType> pType;
    MFCreateMediaType(pType.put());
    pType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    pType->SetGUID(MF_MT_SUBTYPE, *size.pSubtype);
    pType->SetUINT64(MF_MT_FRAME_SIZE, (static_cast<UINT64>(size.width) << 32) | size.height);
    // A negative stride marks bottom-up rows: 640x480 RGB32 gives -2560, or 2560 when top-down.
    // The attribute is unsigned, so the next line stores the same bit pattern.
    const INT32 stride = bTopDown ? static_cast<INT32>(rowBytes) : -static_cast<INT32>(rowBytes);
    pType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(stride));
    pType->SetUINT32(MF_MT_SAMPLE_SIZE, rowBytes * size.height);
    return pType;
}

ComPtr<IMFSample> MakeBenchSample(DWORD cb)
{
    ComPtr<IMFSample> pSample;
    ComPtr<IMFMediaBuffer> pBuffer;
    MFCreateSample(pSample.put());
    MFCreateMemoryBuffer(cb, pBuffer.put());
    CBufferLock lock(pBuffer.Get());
    if (SUCCEEDED(lock.Lock())) std::memset(lock.Data(), 0x5A, cb);
    // A new memory buffer has a current length of zero, so without this the sample would count as
    // empty.
    pBuffer->SetCurrentLength(cb);
    pSample->AddBuffer(pBuffer.Get());
    return pSample;
}

int IterationsFor(DWORD cbFrame)
{
    // Small frames cost little each; more of them steady the medians.
    return cbFrame > 16 * 1024 * 1024 ? 60 : cbFrame > 4 * 1024 * 1024 ? 150 : cbFrame > 64 * 1024 ? 400 : 2000;
}

ComPtr<IMFTransform> MakeBenchTransform(const FrameSize& size, DWORD* pcbFrame, bool bFlip)
{
    ComPtr<IMFTransform> pTransform;
    if (FAILED(CMFTCallback::CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(pTransform.put()))))
        return {};
    ComPtr<IMFMediaType> pType = MakeBenchType(size);
    pTransform->SetInputType(0, pType.Get(), 0);
    // The flipped type is a temporary that lives until the end of this statement, so its raw
    // pointer holds for the call.
    pTransform->SetOutputType(0, bFlip ? MakeBenchType(size, true).Get() : pType.Get(), 0);
    MFT_OUTPUT_STREAM_INFO info = {};
    pTransform->GetOutputStreamInfo(0, &info);
    *pcbFrame = info.cbSize;
    return pTransform;
}

// The time is written on failure too; a failed ProcessInput skips ProcessOutput.
HRESULT TimeOneFrame(IMFTransform* pTransform, IMFSample* pInput, IMFSample* pOutput, double* pMicroseconds)
{
    MFT_OUTPUT_DATA_BUFFER buffer = {};
    buffer.pSample = pOutput;
    DWORD status = 0;
    const double start = NowMicroseconds();
    HRESULT hr = pTransform->ProcessInput(0, pInput, 0);
    if (SUCCEEDED(hr)) hr = pTransform->ProcessOutput(0, 1, &buffer, &status);
    // A sample the transform provided is the host's: let go of at once, as a
    // sink done with the frame would.
    if (!pOutput && buffer.pSample) buffer.pSample->Release();
    *pMicroseconds = NowMicroseconds() - start;
    // Events are released after the clock is read, so their cost stays out of the figure.
    if (buffer.pEvents) buffer.pEvents->Release();
    return hr;
}

bool MeasureFrameAgainstFloor(IMFTransform* pTransform, const FrameSize& size, DWORD cbFrame, FloorStep step,
                              FrameAgainstFloor* pResult)
{
    ComPtr<IMFSample> pInput = MakeBenchSample(cbFrame), pOutput = MakeBenchSample(cbFrame);
    BenchBlock input(cbFrame, 0x5A), output(cbFrame, 0);
    FrameFloor floor(cbFrame, RowBytes(size), input.Data(), output.Data());
    if (!floor.IsValid()) return false;
    TurnSamples frames, floors;
    const int iterations = IterationsFor(cbFrame);
    // Five warm-up rounds, -5 to -1, run in full but are not recorded.
    for (int i = -5; i < iterations; ++i)
    {
        double frameTime = 0, floorTime = 0;
        const bool bFloorFirst = FloorGoesFirst(i);
        if (bFloorFirst) floorTime = TimeFloor(step, floor, i);
        // A dropped frame also ends the measurement, since MF_E_TRANSFORM_NEED_MORE_INPUT is a
        // failure code; the result is then left untouched.
        if (FAILED(TimeOneFrame(pTransform, pInput.Get(), pOutput.Get(), &frameTime))) return false;
        if (!bFloorFirst) floorTime = TimeFloor(step, floor, i);
        if (i < 0) continue;
        // The first argument is true for whichever side went second in this round.
        frames.Add(bFloorFirst, i, frameTime);
        floors.Add(!bFloorFirst, i, floorTime);
    }
    pResult->frame = frames.Figure();
    pResult->floor = floors.Figure();
    return true;
}
