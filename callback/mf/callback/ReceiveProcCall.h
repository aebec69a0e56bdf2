#pragma once
// One frame's call into the application's callback: where the frame lies and
// what ReceiveProc is told about it, as one value from the stage to the
// dispatcher.

#include "mf/FrameFormats.h"

#include <mfobjects.h>

struct ReceiveProcCall
{
    // The sample whose buffer holds the frame (no reference): a call handed
    // to the owning thread keeps one of its own while it may still run, and
    // with it the frame's memory.
    IMFSample* pSample = nullptr;
    // The frame's first byte, in a buffer the caller holds locked: lSize
    // bytes that the callback may read and write.
    BYTE* pData = nullptr;
    LONG lWidth = 0;
    LONG lHeight = 0;  // always positive
    LONG lBitCount = 0;
    LONG lSize = 0;
    LONG bTopDown = 0;
};

// The call for a frame of the given output format at pData in pSample.
inline ReceiveProcCall MakeReceiveProcCall(const OutputFormat& format, IMFSample* pSample, BYTE* pData)
{
    ReceiveProcCall call;
    call.pSample = pSample;
    call.pData = pData;
    call.lWidth = static_cast<LONG>(format.nWidth);
    call.lHeight = static_cast<LONG>(format.nHeight < 0 ? -format.nHeight : format.nHeight);
    call.lBitCount = static_cast<LONG>(format.nBitCount);
    call.lSize = static_cast<LONG>(format.cbSample);
    call.bTopDown = format.bTopDown ? 1 : 0;
    return call;
}
