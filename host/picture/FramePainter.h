#pragma once
// What the host's callback draws into a frame: the frame number in large
// digits at the top left and a box that moves along the bottom.

#include "DibSurface.h"

#include <windows.h>

class CFramePainter
{
public:
    static void Paint(UINT32 frameNumber, CDibSurface& surface);
};
