#pragma once
// What the host counted while streaming, and the summary it prints.

#include "HostCallback.h"

#include <windows.h>

#include <string>
#include <vector>

class CStreamStats
{
public:
    void AddFrameTime(double milliseconds) { m_frameMs.push_back(milliseconds); }
    // pCallback null: no callback was bound.
    void Print(const CHostCallback::Counts* pCallback, const std::string& callbackThread) const;

    UINT32 framesIn = 0;          // accepted by ProcessInput
    UINT32 framesOut = 0;         // delivered by ProcessOutput
    UINT32 withheld = 0;          // inputs that yielded no output
    // The session mode, where frames pass more hands than the transform's:
    UINT32 notMade = 0;           // frames the source could not make
    UINT32 lostBeforeTransform = 0;  // sent by the source, never taken by the transform
    UINT32 lostInTransform = 0;      // taken, never handed on nor withheld
    UINT32 lostAfterTransform = 0;   // handed on by the transform, never at the sink
    UINT32 skippedByTransform = 0xFFFFFFFF;  // withheld, not dropped by the callback; unset: withheld - dropped
    UINT32 discontinuities = 0;   // output samples marked MFSampleExtension_Discontinuity
    std::vector<UINT32> discontinuityFrames;  // their input frame numbers, from 1
    UINT32 timeMismatches = 0;    // outputs without their input's time and duration
    UINT32 streamChanges = 0;     // output type renegotiated on MF_E_TRANSFORM_STREAM_CHANGE
    UINT32 passthroughChecked = 0;
    UINT32 passthroughDiffer = 0; // outputs that differ from their input with no callback bound
    UINT32 passthroughUnflipped = 0; // of those: the input's rows in the input's order
    std::string written;          // where the frames go; empty: not written
    UINT32 filesWritten = 0;      // frame files written there
    UINT32 writeFailures = 0;     // frame files that could not be written

private:
    std::string DescribeWritten() const;

    std::vector<double> m_frameMs;
};
