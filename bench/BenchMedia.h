#pragma once
// Frame sizes, types and samples shared by the benchmark groups.

#include "util/ComPtr.h"

#include <mfapi.h>
#include <mftransform.h>

struct FrameSize
{
    const char* label;
    const GUID* pSubtype;
    UINT32 bitCount;
    UINT32 width;
    UINT32 height;
};

// The first is the pure fixed cost of a frame: its copies take next to nothing.
extern const FrameSize g_BenchSizes[5];
// The size of a typical camera frame, where the hand-off is measured.
extern const FrameSize& g_HandOffSize;

// Bottom-up rows unless bTopDown.
ComPtr<IMFMediaType> MakeBenchType(const FrameSize& size, bool bTopDown = false);
ComPtr<IMFSample> MakeBenchSample(DWORD cb);
int IterationsFor(DWORD cbFrame);

// A transform of the component's library with both types set; *pcbFrame is
// the size of one frame. bFlip: the output's rows in the other order.
ComPtr<IMFTransform> MakeBenchTransform(const FrameSize& size, DWORD* pcbFrame, bool bFlip = false);

// One frame through ProcessInput and ProcessOutput; the microseconds it took.
HRESULT TimeOneFrame(IMFTransform* pTransform, IMFSample* pInput, IMFSample* pOutput, double* pMicroseconds);

struct FrameAgainstCopies
{
    double frame = 0;   // median microseconds per frame
    double copies = 0;  // median microseconds of the same copies done alone
};

// Interleaved: each iteration times one frame, then the frame's block copies
// done alone with buffers of the same size: input to working buffer, then the
// working buffer to each of the other (copyCount - 1) buffers. A copy count
// of 1 is the input-to-output copy alone.
bool MeasureFrameAgainstCopies(IMFTransform* pTransform, DWORD cbFrame, int copyCount, FrameAgainstCopies* pResult);
