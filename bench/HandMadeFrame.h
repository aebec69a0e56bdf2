#pragma once
// A frame nobody looks at, done by hand: the calls into the platform that any
// transform makes for it (the input's buffer count when it is handed over, a
// reference held meanwhile, each sample's one buffer and whether it is 2-D,
// both locks, the output's length, times and discontinuity mark) around the
// same copy into the output as the transform's. Set against the transform's
// frame without a callback, between the same samples, it tells the
// transform's own cost from the platform's.

#include <mfobjects.h>

HRESULT HandMadeFrame(IMFSample* pInput, IMFSample* pOutput, DWORD cbFrame);

// Microseconds of one such frame; a failure gives a negative time.
double TimeHandMadeFrame(IMFSample* pInput, IMFSample* pOutput, DWORD cbFrame);
