#pragma once
// What became of one frame, as one value: the call's answer and why the
// callback did not see the frame (CallResult, the dispatcher's), and at the
// stage the frame that goes out as well (FrameOutcome).

#include "callback/FrameFate.h"
#include "util/ComPtr.h"

#include <mfobjects.h>

struct CallResult
{
    // The callback's own result, or VDCALBK_ERR_DROP when the frame was skipped.
    HRESULT hr = S_OK;
    // Why the callback did not see the frame, or Passed.
    FrameFate fate = FrameFate::Passed;
};

// hr at the stage: S_OK and other successes, pFrame goes out; S_FALSE, the
// frame is dropped; a failure, the frame is lost.
struct FrameOutcome : CallResult
{
    // The frame that goes out, with a reference; null when none does.
    ComPtr<IMFSample> pFrame;
};

// The call's result, with the frame that goes out (none for a drop or a failure).
inline FrameOutcome Outcome(const CallResult& call, IMFSample* pFrame = nullptr)
{
    FrameOutcome outcome;
    outcome.hr = call.hr;
    outcome.fate = call.fate;
    outcome.pFrame = pFrame;
    return outcome;
}
