#pragma once
// The modes of the frame path that the framepath group times: how the
// transform is bound, the callback's script of answers, and the floor of the
// copies that the mode strictly needs (FrameFloor.h).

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
};

constexpr size_t kFramePathModeCount = 7;
extern const FramePathMode g_FramePathModes[kFramePathModeCount];

// The mode of that name, or null.
const FramePathMode* FindFramePathMode(const char* name);

// Binds the mode's callback to the transform (on the owner's thread for a
// mode that calls in the owning thread); nothing for a mode without one.
void BindFramePathMode(IMFTransform* pTransform, const FramePathMode& mode, BenchOwnerThread& owner);
