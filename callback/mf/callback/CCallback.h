#pragma once
// The callback facility part of the transform: the frame stage, the bound
// callback object and its dispatcher, the last frame, the settings store and
// the position. Its IUnknown is the transform's.

#include "QxFVCallback.h"
#include "callback/CFrameBuffers.h"
#include "callback/CTransformPS.h"
#include "callback/IFrameStage.h"
#include "mf/MyAttributes.h"
#include "mf/MyAttributesCallback.h"
#include "util/ComPtr.h"
#include "util/CriticalSection.h"

#include <mfobjects.h>
#include <ocidl.h>

// IUnknown and the three palette members come from the transform.
class CCallback : public IQxFVCallback, public ISpecifyPropertyPages, public MyAttributesCallback, public IFrameStage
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

    // IFrameStage
    FrameOutcome DeliverToCallback(const OutputFormat& frame, IMFSample* pSample) override;
    bool IsCallbackBound() override;
    HRESULT GetWorkingFrame(DWORD cbCapacity, IMFSample** ppSample) override;
    HRESULT HandOutFrame(IMFSample* pFrame, IMFSample** ppSample) override;
    IMFMediaBuffer* FrameBufferOf(IMFSample* pSample) const override;
    HRESULT FramePlaneOf(IMFSample* pSample, UINT32 cbRow, UINT32 cRows, bool bTopDown,
                         FramePlane* pPlane) const override;
    void LetGoOfFreeFrames() override;
    void LetGoOfStreamFrames() override;
    void ForgetLastFrame() override;

    HRESULT SetPositionBase(LONGLONG rtStart, LONGLONG rtStop, double rate);
    HRESULT ResetPosition();

    // The time stamp of the last frame that left the transform (100 ns units).
    LONGLONG Position() const;
    // The position: seconds and the frame number at 30 frames per second.
    double PositionSeconds() const;
    LONG PositionFrames() const;

    // Settings (CCallbackSettings.cpp).
    HRESULT GetSettingsStore(IMFAttributes** ppAttributes);
    // VDCALBK_ATTR_PROVIDESAMPLES is 1: a host that passes no output sample
    // gets one of the transform's own. Read without a lock.
    bool ProvidesSamples() const;
    // Made at construction; missing only when there was no memory for it.
    bool HasSettingsStore() const { return static_cast<bool>(m_pSettings); }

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

private:
    HRESULT InvokePutReceiveProcObj(DISPPARAMS* pDispParams, EXCEPINFO* pExcepInfo, UINT* puArgErr);
    void ApplyPendingCallbacks();
    bool TakesLongAddress();
    FrameOutcome ApplyAnswer(IMFSample* pSample, const CallResult& call);
    HRESULT EnsureStore();
    struct ReleasedBindings;
    HRESULT BindCallbackObject(IUnknown* pObject, ReleasedBindings* pReleased);
    HRESULT CheckCallbackCanRun();
    struct SettingsRead;
    void ReadSettings(SettingsRead* pRead);
    // A dispatcher made by the binding thread, which becomes its owning
    // thread, for the bound callbacks; the one it replaces goes to pOld.
    // E_OUTOFMEMORY: none could be made, and none is left.
    HRESULT ReplaceDispatcher(ComPtr<CTransformPS>& pOld);

    // Guarded by m_csCallback.
    ComPtr<IQxVUserCallback> m_pUserCallback;
    ComPtr<IQxVUserCallback> m_pPendingCallback;
    ComPtr<IQxVUserCallback2> m_pUserCallback2;
    ComPtr<IQxVUserCallback2> m_pPendingCallback2;
    BOOL m_bReplaceCallback2 = FALSE;
    BOOL m_bInCallback = FALSE;
    BOOL m_bReplaceCallback = FALSE;
    ComPtr<CTransformPS> m_pTransformPS;
    IUnknown* m_pLastCallbackObj = nullptr;  // identity only, no reference
    // Reads of the settings, counted as they are made, and the latest one
    // applied (under m_csCallback).
    volatile LONG m_lSettingsReads = 0;
    LONG m_lSettingsApplied = 0;
    // Written by the handler, read by the pipeline and the stream information.
    volatile LONG m_lProvideSamples = FALSE;

    volatile LONGLONG m_rtStart = 0;
    ComPtr<MyAttributes> m_pSettings;

    // The working buffer and the last frame; used under the transform lock.
    CFrameBuffers m_frames;
};
