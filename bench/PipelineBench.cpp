// Frame time through ProcessInput and ProcessOutput with no callback bound,
// against the same two copies done alone with buffers of the same sizes.
#include "Benchmark.h"

#include "transform/CMFTCallback.h"
#include "util/BufferLock.h"

#include <cstdio>
#include <cstring>
#include <mfapi.h>
#include <vector>

namespace
{
struct FrameSize
{
    const char* label;
    const GUID* pSubtype;
    UINT32 bitCount;
    UINT32 width;
    UINT32 height;
};

const FrameSize kSizes[] = {
    { "640x480 RGB32", &MFVideoFormat_RGB32, 32, 640, 480 },
    { "1920x1080 RGB32", &MFVideoFormat_RGB32, 32, 1920, 1080 },
    { "3840x2160 RGB32", &MFVideoFormat_RGB32, 32, 3840, 2160 },
    { "1920x1080 RGB24", &MFVideoFormat_RGB24, 24, 1920, 1080 },
};

ComPtr<IMFMediaType> MakeType(const FrameSize& size)
{
    const UINT32 rowBytes = ((size.bitCount * size.width + 31) >> 3) & ~3u;
    ComPtr<IMFMediaType> pType;
    MFCreateMediaType(&pType);
    pType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    pType->SetGUID(MF_MT_SUBTYPE, *size.pSubtype);
    pType->SetUINT64(MF_MT_FRAME_SIZE, (static_cast<UINT64>(size.width) << 32) | size.height);
    pType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(-static_cast<INT32>(rowBytes)));
    pType->SetUINT32(MF_MT_SAMPLE_SIZE, rowBytes * size.height);
    return pType;
}

ComPtr<IMFSample> MakeSample(DWORD cb)
{
    ComPtr<IMFSample> pSample;
    ComPtr<IMFMediaBuffer> pBuffer;
    MFCreateSample(&pSample);
    MFCreateMemoryBuffer(cb, &pBuffer);
    CBufferLock lock(pBuffer.Get());
    if (SUCCEEDED(lock.Lock())) std::memset(lock.Data(), 0x5A, cb);
    pBuffer->SetCurrentLength(cb);
    pSample->AddBuffer(pBuffer.Get());
    return pSample;
}

int IterationsFor(DWORD cbFrame)
{
    return cbFrame > 16 * 1024 * 1024 ? 60 : cbFrame > 4 * 1024 * 1024 ? 150 : 400;
}

struct Timings
{
    double frame = 0;
    double copies = 0;
};

// Each iteration times one frame through the transform, then the two block
// copies of a frame (input to working buffer, working buffer to output) done
// alone with buffers of the same sizes, so both see the same machine state.
bool MeasureInterleaved(IMFTransform* pTransform, IMFSample* pInput, IMFSample* pOutput, DWORD cbFrame,
                        int iterations, Timings* pTimings)
{
    std::vector<BYTE> input(cbFrame, 0x5A), work(cbFrame, 0), output(cbFrame, 0);
    std::vector<double> frames, copies;
    for (int i = -5; i < iterations; ++i)
    {
        pInput->SetSampleTime(i * 333333ll);
        MFT_OUTPUT_DATA_BUFFER buffer = {};
        buffer.pSample = pOutput;
        DWORD status = 0;
        double start = NowMicroseconds();
        HRESULT hr = pTransform->ProcessInput(0, pInput, 0);
        if (SUCCEEDED(hr)) hr = pTransform->ProcessOutput(0, 1, &buffer, &status);
        const double frameTime = NowMicroseconds() - start;
        if (FAILED(hr))
        {
            std::printf("  frame failed: 0x%08lX\n", static_cast<unsigned long>(hr));
            return false;
        }

        start = NowMicroseconds();
        std::memcpy(work.data(), input.data(), cbFrame);
        std::memcpy(output.data(), work.data(), cbFrame);
        const double copyTime = NowMicroseconds() - start;
        if (i < 0) continue;
        frames.push_back(frameTime);
        copies.push_back(copyTime);
    }
    pTimings->frame = Median(frames);
    pTimings->copies = Median(copies);
    return true;
}

void Run()
{
    std::printf("%-18s %14s %14s %8s\n", "frame", "transform us", "copies us", "ratio");
    for (const FrameSize& size : kSizes)
    {
        ComPtr<IMFTransform> pTransform;
        if (FAILED(CMFTCallback::CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(&pTransform))))
            return;
        ComPtr<IMFMediaType> pType = MakeType(size);
        pTransform->SetInputType(0, pType.Get(), 0);
        pTransform->SetOutputType(0, pType.Get(), 0);
        MFT_OUTPUT_STREAM_INFO info = {};
        pTransform->GetOutputStreamInfo(0, &info);

        ComPtr<IMFSample> pInput = MakeSample(info.cbSize), pOutput = MakeSample(info.cbSize);
        Timings timings;
        if (!MeasureInterleaved(pTransform.Get(), pInput.Get(), pOutput.Get(), info.cbSize,
                                IterationsFor(info.cbSize), &timings))
            return;
        std::printf("%-18s %14.1f %14.1f %8.2f\n", size.label, timings.frame, timings.copies,
                    timings.frame / timings.copies);
    }
}

BenchmarkRegistrar s_registrar("pipeline", &Run);
}
