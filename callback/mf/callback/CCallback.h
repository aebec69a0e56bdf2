#pragma once
// The callback facility part of the transform: the frame stage, the bound
// callback object and its dispatcher, the last frame, the settings store and
// the position. Its IUnknown is the transform's.

#include "QxFVCallback.h"
#include "mf/MyAttributes.h"
#include "mf/MyAttributesCallback.h"
#include "transform/VideoTypeRules.h"
#include "util/ComPtr.h"
#include "util/CriticalSection.h"
#include "util/GlobalBlock.h"

#include <mfobjects.h>

class CTransformPS;

class CCallback : public MyAttributesCallback
{
public:
    CCallback();
    virtual ~CCallback();

    // The stage: runs on the working sample of every frame, under the
    // transform lock. S_OK: the frame goes on; S_FALSE: it is dropped and the
    // next frame that goes on is marked as a discontinuity.
    HRESULT DeliverToCallback(IMFSample* pSample);

    // A frame was dropped since the last frame delivered: the next frame
    // delivered is marked. The pipeline clears the mark once a frame has
    // reached the host's output sample, so a failed delivery keeps it.
    BOOL DiscontinuityPending();
    void OnFrameDelivered();

    // Whether a frame would reach an application's callback now. Without one
    // the stage leaves every frame untouched.
    bool IsCallbackBound();

    virtual HRESULT SetPositionBase(LONGLONG rtStart, LONGLONG rtStop, double rate);
    virtual HRESULT ResetPosition();

    // The time stamp of the last frame that left the transform (100 ns units).
    LONGLONG Position() const;
    // The position: seconds and the frame number at 30 frames per second.
    double PositionSeconds() const;
    LONG PositionFrames() const;

    // Settings (CCallbackSettings.cpp).
    HRESULT GetSettingsStore(IMFAttributes** ppAttributes);
    HRESULT ResetToDefaults();
    HRESULT LoadAttributes();
    HRESULT SaveAttributes();

    // The settings-change handler: binds the callback object and applies the
    // calling-thread choice.
    HRESULT OnAttributesChanged() override;

protected:
    // Lock order: the transform lock, then this one, then the store's or the
    // dispatcher's own lock.
    CCritSec m_csCallback;

    // Written by the transform's negotiation, read by the stage.
    OutputFormat m_outFormat;  // the frame description of the output type
    BOOL m_bFlip = FALSE;
    WORD m_wInBitCount = 0;
    CGlobalBlock m_lastFrame;

private:
    HRESULT FlipSample(IMFSample* pSample);
    void ApplyPendingCallbacks();
    HRESULT ApplyAnswer(IMFSample* pSample, HRESULT hrCallback);
    HRESULT EnsureStore();
    struct ReleasedBindings;
    void BindCallbackObject(IUnknown* pObject, ReleasedBindings* pReleased);
    void ReleaseDispatcher();

    // Guarded by m_csCallback.
    ComPtr<IQxVUserCallback> m_pUserCallback;
    ComPtr<IQxVUserCallback> m_pPendingCallback;
    ComPtr<IQxVUserCallback2> m_pUserCallback2;
    ComPtr<IQxVUserCallback2> m_pPendingCallback2;
    BOOL m_bReplaceCallback2 = FALSE;
    BOOL m_bInCallback = FALSE;
    BOOL m_bReplaceCallback = FALSE;
    CTransformPS* m_pTransformPS = nullptr;  // one counted reference
    BOOL m_bDiscontinuity = FALSE;
    IUnknown* m_pLastCallbackObj = nullptr;  // identity only, no reference

    volatile LONGLONG m_rtStart = 0;
    ComPtr<MyAttributes> m_pSettings;
};
