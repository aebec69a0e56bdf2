#pragma once
// The callback facility part of the transform: the frame stage, the bound
// callback object and its dispatcher, the last frame, the settings store and
// the position. Its IUnknown is the transform's.

#include "QxFVCallback.h"
#include "callback/CFrameBuffers.h"
#include "callback/FrameFate.h"
#include "mf/MyAttributes.h"
#include "mf/MyAttributesCallback.h"
#include "transform/VideoTypeRules.h"
#include "util/ComPtr.h"
#include "util/CriticalSection.h"
#include "util/SlimLock.h"

#include <mfobjects.h>
#include <ocidl.h>

class CTransformPS;
class CTypeInfoCache;

// IUnknown and the three palette members come from the transform.
class CCallback : public IQxFVCallback, public ISpecifyPropertyPages, public MyAttributesCallback
{
public:
    CCallback();
    virtual ~CCallback();

    // IDispatch, served from the registered type library (CCallbackDispatch.cpp).
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                            DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                     UINT* puArgErr) override;

    // IQxFVCallback (CCallbackAutomation.cpp; the settings members in CCallbackSettings.cpp).
    HRESULT STDMETHODCALLTYPE put_ReceiveProcObj(IUnknown* newVal) override;
    HRESULT STDMETHODCALLTYPE get_CurrentPosition(double* pVal) override;
    HRESULT STDMETHODCALLTYPE get_CurrentFramePosition(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE put_CallInSameThread(VARIANT_BOOL newVal) override;
    HRESULT STDMETHODCALLTYPE get_CallInSameThread(VARIANT_BOOL* pbVal) override;
    HRESULT STDMETHODCALLTYPE ResetToDefaults() override;
    HRESULT STDMETHODCALLTYPE LoadAttributes() override;
    HRESULT STDMETHODCALLTYPE SaveAttributes() override;

    // ISpecifyPropertyPages: the About page.
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pPages) override;

    // The module's type information of IQxFVCallback (the benchmark compares
    // its name cache with the type information's own lookup).
    static CTypeInfoCache& TypeInfoCache();

    // The stage: runs on the working sample of every frame (already in the
    // output's row order), under the transform lock. S_OK and other successes:
    // the frame in *ppFrame goes on (the working sample, or the last frame
    // kept); S_FALSE: the frame is dropped and the next frame that goes on is
    // marked as a discontinuity. The mark is set on pSample.
    HRESULT DeliverToCallback(IMFSample* pSample, IMFSample** ppFrame);

    // Why the last frame did not pass through the callback (Passed: it did,
    // or nobody was bound); reading it resets it. The frame's thread, under
    // the transform lock.
    FrameFate TakeFrameFate();

    // A frame was dropped since the last frame delivered: the next frame
    // delivered is marked. The pipeline takes the mark (reads and clears it)
    // once a frame has reached the host's output sample, so a failed
    // delivery keeps it.
    BOOL TakeDiscontinuityMark();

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

    // The settings-change handler: binds the callback object and applies the
    // calling-thread choice. A failure: the change leaves a bound callback
    // unable to run (no dispatcher, or no hidden window for the owning
    // thread while CallInSameThread is on); the store hands it to the caller
    // of the Set that ran the handler.
    HRESULT OnAttributesChanged() override;

protected:
    // Lock order: the store's lock (public: a host may hold it while it calls
    // the transform), the transform lock, this one, the dispatcher's own lock.
    // Nothing takes the store's lock while it holds this one or the
    // transform's; the thread calling out under them is exempt (see
    // MyAttributes::SetCallOutThread).
    CCritSec m_csCallback;

    // Written by the transform's negotiation, read by the stage.
    OutputFormat m_outFormat;  // the frame description of the output type
    BOOL m_bFlip = FALSE;
    WORD m_wInBitCount = 0;
    // The working buffer and the last frame; used under the transform lock.
    CFrameBuffers m_frames;

    // Written by the OutputPalette property, read by the output types offered.
    CSlimLock m_paletteLock;
    RGBQUAD m_rgbPalette[256] = {};
    BOOL m_bPaletteSet = FALSE;
    LONG m_lPaletteGeneration = 0;  // palettes put so far

private:
    HRESULT InvokePutReceiveProcObj(DISPPARAMS* pDispParams, EXCEPINFO* pExcepInfo, UINT* puArgErr);
    void ApplyPendingCallbacks();
    HRESULT ApplyAnswer(IMFSample* pSample, HRESULT hrCallback, IMFSample** ppFrame);
    HRESULT EnsureStore();
    struct ReleasedBindings;
    HRESULT BindCallbackObject(IUnknown* pObject, ReleasedBindings* pReleased);
    HRESULT CheckCallbackCanRun();
    struct SettingsRead;
    void ReadSettings(SettingsRead* pRead);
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
    FrameFate m_frameFate = FrameFate::Passed;  // see TakeFrameFate
    IUnknown* m_pLastCallbackObj = nullptr;  // identity only, no reference
    // Reads of the settings, counted as they are made, and the latest one
    // applied (under m_csCallback).
    volatile LONG m_lSettingsReads = 0;
    LONG m_lSettingsApplied = 0;

    // Set by a dropped frame, taken by the pipeline: one interlocked step
    // each, no lock.
    volatile LONG m_lDiscontinuity = FALSE;

    volatile LONGLONG m_rtStart = 0;
    ComPtr<MyAttributes> m_pSettings;
};
