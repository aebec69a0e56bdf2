#pragma once
// One streaming run: a thread pushes numbered frames through the transform
// while other threads rebind callback objects, toggle the calling-thread
// key, save and load the settings and read the position; every output frame
// is checked against the frame it must be.

#include "support/ComponentDll.h"

struct StreamOptions
{
    UINT32 cFrames = 10000;
    UINT32 width = 640;
    UINT32 height = 480;
    BOOL bCallInSameThread = FALSE;
};

struct StreamFigures
{
    UINT32 framesIn = 0;
    UINT32 out = 0;
    UINT32 dropped = 0;   // the callback answered drop
    UINT32 skipped = 0;   // no answer in time: busy, late, or no owner
    UINT32 repeated = 0;  // the last kept frame went out instead
    UINT32 corrupted = 0;
    UINT32 errors = 0;    // calls that failed
    double longestStallMs = 0;
    LONG rebinds = 0;
    LONG toggles = 0;
    LONG saves = 0;
    LONG loads = 0;
    LONG positionReads = -1;  // -1: the transform has no automation interface
};

HRESULT RunStreamStress(const ComponentDll& dll, const StreamOptions& options, StreamFigures* pFigures);
