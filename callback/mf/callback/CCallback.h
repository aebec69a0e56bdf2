#pragma once
// The callback facility part of the transform: the frame stage, the position,
// and the state derived from the output type that the stage reads.
// Its IUnknown is the transform's.

#include "util/CriticalSection.h"
#include "util/GlobalBlock.h"

#include <mfobjects.h>

class CCallback
{
public:
    CCallback();
    virtual ~CCallback();

    // The stage: runs on the working sample of every frame, under the
    // transform lock. S_OK: the frame goes on; S_FALSE: it is dropped.
    HRESULT DeliverToCallback(IMFSample* pSample);

    virtual HRESULT SetPositionBase(LONGLONG rtStart, LONGLONG rtStop, double rate);
    virtual HRESULT ResetPosition();

    // The time stamp of the last frame that left the transform (100 ns units).
    LONGLONG Position() const;
    // The position: seconds and the frame number at 30 frames per second.
    double PositionSeconds() const;
    LONG PositionFrames() const;

    HRESULT GetSettingsStore(IMFAttributes** ppAttributes);

protected:
    // Lock order: the transform lock, then this one.
    CCritSec m_csCallback;

    // Written by the transform's negotiation, read by the stage.
    UINT32 m_nOutWidth = 0;
    INT32 m_nOutHeight = 0;
    UINT32 m_nOutBitCount = 0;
    BOOL m_bOutTopDown = FALSE;
    UINT32 m_cbOutSample = 0;
    BOOL m_bFlip = FALSE;
    WORD m_wInBitCount = 0;
    CGlobalBlock m_lastFrame;

private:
    volatile LONGLONG m_rtStart = 0;
};
