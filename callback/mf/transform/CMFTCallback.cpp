// Identity, stream model and messages of the transform.
#include "transform/CMFTCallback.h"

#include "com/ComObject.h"
#include "diagnostics/TraceFailure.h"

#include <cassert>
#include <new>

namespace
{
// Each sample carries whole frames, one to a buffer, so no frame has to be pieced together from
// several inputs.
const DWORD kInputStreamFlags = MFT_INPUT_STREAM_WHOLE_SAMPLES | MFT_INPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER;
const DWORD kOutputStreamFlags = MFT_OUTPUT_STREAM_WHOLE_SAMPLES | MFT_OUTPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER
                                 | MFT_OUTPUT_STREAM_FIXED_SAMPLE_SIZE;
}

HRESULT CMFTCallback::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;

    CMFTCallback* pObject = new (std::nothrow) CMFTCallback();
    // Without its settings store the transform could be neither bound nor
    // configured: no memory for the store is no memory for the transform.
    if (pObject && !pObject->HasSettingsStore())
    {
        pObject->Release();
        return E_OUTOFMEMORY;
    }
    return QueryNewObject(pObject, riid, ppv);
}

CMFTCallback::CMFTCallback() = default;

CMFTCallback::~CMFTCallback()
{
    // The literal is always true and only puts readable text into the assertion message; the count
    // is what is tested. Deleting the object other than through Release trips it.
    assert("m_nRefCount == 0" && m_nRefCount == 0);
    m_pInType.Reset();
    m_pOutType.Reset();
    m_pHeldSample.Reset();
}

// One identity for every interface: IMFTransform's.
HRESULT STDMETHODCALLTYPE CMFTCallback::QueryInterface(REFIID riid, void** ppv)
{
    return InterfaceTable<IMFTransform, IQxFVCallback, IDispatch, ISpecifyPropertyPages>::Query(this, riid, ppv);
}

ULONG STDMETHODCALLTYPE CMFTCallback::AddRef()
{
    return InterlockedIncrement(&m_nRefCount);
}

// The count is returned from the local variable because the member is gone once the object has
// deleted itself.
ULONG STDMETHODCALLTYPE CMFTCallback::Release()
{
    LONG count = InterlockedDecrement(&m_nRefCount);
    if (count == 0) delete this;
    return count;
}

HRESULT CMFTCallback::OnGetStreamLimits(DWORD* pdwInputMinimum, DWORD* pdwInputMaximum,
                                        DWORD* pdwOutputMinimum, DWORD* pdwOutputMaximum)
{
    // All four pointers are tested before the first write, so a failing call leaves no partial
    // answer.
    if (!pdwInputMinimum || !pdwInputMaximum || !pdwOutputMinimum || !pdwOutputMaximum) return E_POINTER;
    *pdwInputMinimum = *pdwInputMaximum = *pdwOutputMinimum = *pdwOutputMaximum = 1;
    return S_OK;
}

HRESULT CMFTCallback::OnGetStreamCount(DWORD* pcInputStreams, DWORD* pcOutputStreams)
{
    if (!pcInputStreams || !pcOutputStreams) return E_POINTER;
    *pcInputStreams = *pcOutputStreams = 1;
    return S_OK;
}

HRESULT CMFTCallback::OnGetInputStreamInfo(DWORD dwInputStreamID, MFT_INPUT_STREAM_INFO* pStreamInfo)
{
    if (!pStreamInfo) return E_POINTER;
    if (const HRESULT hr = CheckStreamID(dwInputStreamID); FAILED(hr)) return hr;
    CAutoLock lock(m_csTransform);

    pStreamInfo->hnsMaxLatency = 0;
    pStreamInfo->dwFlags = kInputStreamFlags;
    // m_inFormat counts only while an input type is set; until then the size is reported as 0.
    pStreamInfo->cbSize = m_pInType ? m_inFormat.cbImage : 0;
    pStreamInfo->cbMaxLookahead = 0;
    pStreamInfo->cbAlignment = 0;
    return S_OK;
}

HRESULT CMFTCallback::OnGetOutputStreamInfo(DWORD dwOutputStreamID, MFT_OUTPUT_STREAM_INFO* pStreamInfo)
{
    if (!pStreamInfo) return E_POINTER;
    if (const HRESULT hr = CheckStreamID(dwOutputStreamID); FAILED(hr)) return hr;
    CAutoLock lock(m_csTransform);

    // The output follows the input type. The host supplies the output
    // samples unless it was told the transform can provide them.
    pStreamInfo->dwFlags = kOutputStreamFlags | (ProvidesSamples() ? MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES : 0);
    pStreamInfo->cbSize = m_pInType ? m_inFormat.cbImage : 0;
    pStreamInfo->cbAlignment = 0;
    return S_OK;
}

HRESULT CMFTCallback::OnGetAttributes(IMFAttributes** ppAttributes)
{
    // Hands out the live store with a reference the caller must release, so what a host sets there
    // changes this transform's own settings.
    return GetSettingsStore(ppAttributes);
}

HRESULT CMFTCallback::OnGetInputStatus(DWORD dwInputStreamID, DWORD* pdwFlags)
{
    if (!pdwFlags) return E_POINTER;
    if (const HRESULT hr = CheckStreamID(dwInputStreamID); FAILED(hr)) return hr;
    // One sample at most is held, and it decides both status calls: input is accepted exactly when
    // no output is ready. The lock keeps a sample from arriving or leaving during the test.
    CAutoLock lock(m_csTransform);
    *pdwFlags = m_pHeldSample ? 0 : MFT_INPUT_STATUS_ACCEPT_DATA;
    return S_OK;
}

HRESULT CMFTCallback::OnGetOutputStatus(DWORD* pdwFlags)
{
    if (!pdwFlags) return E_POINTER;
    CAutoLock lock(m_csTransform);
    *pdwFlags = m_pHeldSample ? MFT_OUTPUT_STATUS_SAMPLE_READY : 0;
    return S_OK;
}

HRESULT CMFTCallback::OnProcessMessage(MFT_MESSAGE_TYPE eMessage, ULONG_PTR /*ulParam*/)
{
    CAutoLock lock(m_csTransform);
    switch (eMessage)
    {
    case MFT_MESSAGE_COMMAND_FLUSH:
        m_pHeldSample.Reset();
        LetGoOfFreeFrames();
        return S_OK;
    case MFT_MESSAGE_SET_D3D_MANAGER:
        return E_NOTIMPL;
    case MFT_MESSAGE_NOTIFY_END_STREAMING:
    case MFT_MESSAGE_NOTIFY_END_OF_STREAM:
        LOG_IF_FAILED(ResetPosition());
        LetGoOfStreamFrames();
        return S_OK;
    default:
        // A drain changes nothing: a held sample stays until ProcessOutput or a flush.
        return S_OK;
    }
}

// Raises the pending generation to at least lGeneration without a lock and never lowers it. Zero
// means that nothing is pending, so callers need a generation above zero for the change to be
// noticed.
void CMFTCallback::RaiseFormatChange(LONG lGeneration)
{
    // Two palettes put at once: the later generation stays.
    LONG lPending = InterlockedCompareExchange(&m_lFormatChange, 0, 0);
    while (lPending < lGeneration)
    {
        // Writes only if the value is still the one last read. Say 3 is pending while two threads
        // bring 4 and 5: if 5 lands first, the thread with 4 gets 5 back instead of 3, and the
        // loop ends with 5 in place. If 4 lands first, the other thread tries again from 4 and
        // stores 5.
        const LONG lSeen = InterlockedCompareExchange(&m_lFormatChange, lGeneration, lPending);
        if (lSeen == lPending) return;
        lPending = lSeen;
    }
}

LONG CMFTCallback::PendingFormatChange() const
{
    // Exchanging 0 for 0 changes nothing and serves as an atomic read. The cast is needed because
    // the function takes a pointer to non-const even for this.
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_lFormatChange), 0, 0);
}

bool CMFTCallback::FormatChangePending() const
{
    // A raised generation alone is not enough: it counts only with an output type set that takes a
    // palette. The test does not clear it, so the change stays pending.
    return m_pOutType && PendingFormatChange() != 0 && OutputTakesPalette();
}
