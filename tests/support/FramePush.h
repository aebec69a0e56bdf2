#pragma once
// One frame through a transform as a host pushes it: ProcessInput of the
// input sample, then ProcessOutput into the host's output sample.

#include <mftransform.h>

// The first failure of the two calls, or the result of ProcessOutput.
HRESULT PushFrame(IMFTransform* pTransform, IMFSample* pInput, IMFSample* pOutput);

// ProcessOutput alone, into the one output sample; the status of its buffer
// into *pdwBufferStatus when asked for.
HRESULT PullFrame(IMFTransform* pTransform, IMFSample* pOutput, DWORD* pdwBufferStatus = nullptr);
