#pragma once
// The modes of the frame path that the framepath group times: how the
// transform is bound, the callback's script of answers, whether it provides
// the output samples (VDCALBK_ATTR_PROVIDESAMPLES, the host passing none),
// and the floor of the copies that the mode strictly needs (FrameFloor.h).

#include "FrameFloor.h"

#include <mftransform.h>
#include <vector>

class BenchOwnerThread;

struct FramePathMode
{
    const char* name;
    bool bBound;
    std::vector<HRESULT> answers;
    bool bRead;
    bool bFlip;
    bool bOwner;
    const char* floorName;
    FloorStep floor;
    double target;
    bool bProvided;
};

constexpr size_t kFramePathModeCount = 14;
extern const FramePathMode g_FramePathModes[kFramePathModeCount];

// The mode of that name with the host's own samples, or null.
const FramePathMode* FindFramePathMode(const char* name);

// Lets the transform provide its samples if the mode does, and binds the
// mode's callback (on the owner's thread for a mode that calls in the owning
// thread); no callback for a mode without one.
void BindFramePathMode(IMFTransform* pTransform, const FramePathMode& mode, BenchOwnerThread& owner);

// The host's output sample for a frame of the mode: none when the transform
// provides it.
inline IMFSample* HostSampleFor(const FramePathMode& mode, IMFSample* pOutput)
{
    return mode.bProvided ? nullptr : pOutput;
}
