#pragma once
// Frame sizes, types and samples shared by the benchmark groups.

#include "FrameFloor.h"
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

// The DIB row of the size: a multiple of 4 bytes.
UINT32 RowBytes(const FrameSize& size);

// Bottom-up rows unless bTopDown.
ComPtr<IMFMediaType> MakeBenchType(const FrameSize& size, bool bTopDown = false);
ComPtr<IMFSample> MakeBenchSample(DWORD cb);
int IterationsFor(DWORD cbFrame);

// A transform of the component's library with both types set; *pcbFrame is
// the size of one frame. bFlip: the output's rows in the other order.
ComPtr<IMFTransform> MakeBenchTransform(const FrameSize& size, DWORD* pcbFrame, bool bFlip = false);

// One frame through ProcessInput and ProcessOutput; the microseconds it took.
// A null pOutput: the host passes no sample and lets go of the one the
// transform provides (VDCALBK_ATTR_PROVIDESAMPLES), inside the time.
HRESULT TimeOneFrame(IMFTransform* pTransform, IMFSample* pInput, IMFSample* pOutput, double* pMicroseconds);

struct FrameAgainstFloor
{
    double frame = 0;  // microseconds per frame (TurnSamples.h)
    double floor = 0;  // microseconds of the floor's copies done alone
};

// Interleaved: each iteration times one frame and one step of the floor
// (FrameFloor.h), the two taking turns at going first, since whichever goes
// second finds the caches the other left behind (TurnSamples.h).
bool MeasureFrameAgainstFloor(IMFTransform* pTransform, const FrameSize& size, DWORD cbFrame, FloorStep step,
                              FrameAgainstFloor* pResult);
