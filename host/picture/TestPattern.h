#pragma once
// The built-in moving test pattern: colour bars over a scrolling grey ramp,
// with a bouncing square. Top and bottom are easy to tell apart.

#include "DibSurface.h"

#include <windows.h>

class CTestPattern
{
public:
    static void Render(UINT32 frameIndex, CDibSurface& surface);
};
