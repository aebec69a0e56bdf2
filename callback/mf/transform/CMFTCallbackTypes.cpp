// Media type negotiation of the transform.
#include "transform/CMFTCallback.h"

#include "diagnostics/Trace.h"
#include "diagnostics/TraceFailure.h"

#include <mfapi.h>
#include <cassert>
#include <iterator>

namespace
{
HRESULT CloneMediaType(IMFMediaType* pSource, IMFMediaType** ppOut)
{
    if (!pSource || !ppOut) return E_POINTER;
    ComPtr<IMFMediaType> pType;
    RETURN_IF_FAILED(MFCreateMediaType(pType.put()));
    RETURN_IF_FAILED(pSource->CopyAllItems(pType.Get()));
    *ppOut = pType.Detach();
    return S_OK;
}

HRESULT CheckSetTypeFlags(DWORD dwFlags)
{
    return (dwFlags & ~static_cast<DWORD>(MFT_SET_TYPE_TEST_ONLY)) ? E_INVALIDARG : S_OK;
}
}

// A null type pointer is E_INVALIDARG in the two Available getters and
// E_POINTER in the two Current ones. The difference is deliberate: callers
// have been given these codes and may test for them.
HRESULT CMFTCallback::OnGetInputAvailableType(DWORD dwInputStreamID, DWORD dwTypeIndex, IMFMediaType** ppType)
{
    // Traced before any check: a trace of a host's type enumeration shows every probe, the bad ones too.
    Trace("GetInputAvailableType (stream = %d, type index = %d)\n", static_cast<int>(dwInputStreamID),
          static_cast<int>(dwTypeIndex));
    if (!ppType) return E_INVALIDARG;
    if (const HRESULT hr = CheckStreamID(dwInputStreamID); FAILED(hr)) return hr;

    CAutoLock lock(m_csTransform);
    if (dwTypeIndex >= std::size(g_SupportedSubtypes)) return MF_E_NO_MORE_TYPES;

    // A partial type: the major type and the subtype only.
    ComPtr<IMFMediaType> pType;
    RETURN_IF_FAILED(MFCreateMediaType(pType.put()));
    RETURN_IF_FAILED(pType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video));
    RETURN_IF_FAILED(pType->SetGUID(MF_MT_SUBTYPE, *g_SupportedSubtypes[dwTypeIndex]));
    *ppType = pType.Detach();
    return S_OK;
}

HRESULT CMFTCallback::OnGetOutputAvailableType(DWORD dwOutputStreamID, DWORD dwTypeIndex, IMFMediaType** ppType)
{
    if (!ppType) return E_INVALIDARG;
    if (const HRESULT hr = CheckStreamID(dwOutputStreamID); FAILED(hr)) return hr;

    CAutoLock lock(m_csTransform);
    if (!m_pInType) return MF_E_TRANSFORM_TYPE_NOT_SET;
    if (dwTypeIndex > 0) return MF_E_NO_MORE_TYPES;

    ComPtr<IMFMediaType> pType;
    HRESULT hr = CloneMediaType(m_pInType.Get(), pType.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = ApplyOutputPalette(pType.Get()))) return hr;
    *ppType = pType.Detach();
    return S_OK;
}

HRESULT CMFTCallback::OnGetInputCurrentType(DWORD dwInputStreamID, IMFMediaType** ppType)
{
    if (!ppType) return E_POINTER;
    if (const HRESULT hr = CheckStreamID(dwInputStreamID); FAILED(hr)) return hr;

    CAutoLock lock(m_csTransform);
    if (!m_pInType) return MF_E_TRANSFORM_TYPE_NOT_SET;
    return CloneMediaType(m_pInType.Get(), ppType);
}

HRESULT CMFTCallback::OnGetOutputCurrentType(DWORD dwOutputStreamID, IMFMediaType** ppType)
{
    if (!ppType) return E_POINTER;
    if (const HRESULT hr = CheckStreamID(dwOutputStreamID); FAILED(hr)) return hr;

    CAutoLock lock(m_csTransform);
    if (!m_pOutType) return MF_E_TRANSFORM_TYPE_NOT_SET;
    return CloneMediaType(m_pOutType.Get(), ppType);
}

HRESULT CMFTCallback::OnSetInputType(DWORD dwInputStreamID, IMFMediaType* pType, DWORD dwFlags)
{
    RETURN_IF_FAILED(CheckSetTypeFlags(dwFlags));
    if (const HRESULT hr = CheckStreamID(dwInputStreamID); FAILED(hr)) return hr;

    CAutoLock lock(m_csTransform);

    // Clearing is allowed at any time, even as a test; derived values stay.
    if (!pType)
    {
        m_pInType.Reset();
        ValidateTypePair();
        return S_OK;
    }
    if (m_pHeldSample) return MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING;
    RETURN_IF_FAILED(CheckInputType(pType));
    if (dwFlags & MFT_SET_TYPE_TEST_ONLY) return S_OK;
    return ApplyInputType(pType);
}

HRESULT CMFTCallback::OnSetOutputType(DWORD dwOutputStreamID, IMFMediaType* pType, DWORD dwFlags)
{
    RETURN_IF_FAILED(CheckSetTypeFlags(dwFlags));
    if (const HRESULT hr = CheckStreamID(dwOutputStreamID); FAILED(hr)) return hr;

    CAutoLock lock(m_csTransform);

    if (!pType)
    {
        m_pOutType.Reset();
        ValidateTypePair();
        return S_OK;
    }
    // A pending format change asks the host for a new output type while the
    // sample waits; that is the one change allowed with a sample held.
    if (m_pHeldSample && !FormatChangePending()) return MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING;
    // The change this set answers; a palette put from here on asks again.
    const LONG lAnswered = PendingFormatChange();
    BOOL bFlip = m_bFlip;
    RETURN_IF_FAILED(CheckOutputType(pType, &bFlip));
    if (dwFlags & MFT_SET_TYPE_TEST_ONLY) return S_OK;
    RETURN_IF_FAILED(ApplyOutputType(pType, bFlip));

    InterlockedCompareExchange(&m_lFormatChange, 0, lAnswered);
    return S_OK;
}

// A partial type, without a frame size (as the enumeration offers them),
// passes a test; a type that describes frames is derived as a real set would
// derive it, so a test and a real set of the same type agree.
HRESULT CMFTCallback::CheckInputType(IMFMediaType* pmt)
{
    assert("pmt != NULL" && pmt != nullptr);
    HRESULT hr = CheckSupportedType(pmt);
    if (FAILED(hr) || !HasFrameSize(pmt)) return hr;
    InputFormat format;
    return DeriveInputFormat(pmt, &format);
}

// *pbFlip: the orientation result when the type was matched to the input type.
HRESULT CMFTCallback::CheckOutputType(IMFMediaType* pmt, BOOL* pbFlip)
{
    assert("pmt != NULL" && pmt != nullptr);
    if (!m_pInType)
    {
        HRESULT hr = CheckSupportedType(pmt);
        if (FAILED(hr) || !HasFrameSize(pmt)) return hr;
        OutputFormat format;
        return DeriveOutputFormat(pmt, &format);
    }
    // A type that cannot even be read does not fit either: the host hears
    // MF_E_INVALIDMEDIATYPE, the trace has the read's own failure before it.
    const HRESULT hrMatch = CheckTransform(m_pInType.Get(), pmt, pbFlip);
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, FAILED(hrMatch));
    OutputFormat format;
    const HRESULT hrDerive = DeriveOutputFormat(pmt, &format);
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, FAILED(hrDerive));
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, !FormatsFit(m_inFormat, format));
    return S_OK;
}

// A type is applied whole or not at all: a derivation that fails leaves every
// value as it was, so frames never flow with values of another type.
HRESULT CMFTCallback::ApplyInputType(IMFMediaType* pmt)
{
    InputFormat format;
    RETURN_IF_FAILED(DeriveInputFormat(pmt, &format));

    m_pInType = pmt;
    m_inFormat = format;
    m_frameCopy.SetLayout(format.cbRow, format.cbRow ? format.cbFrame / format.cbRow : 0);
    LetGoOfStreamFrames();  // sized for the previous type
    ValidateTypePair();
    return S_OK;
}

// bFlip comes from the match with the input type that CheckOutputType made.
HRESULT CMFTCallback::ApplyOutputType(IMFMediaType* pmt, BOOL bFlip)
{
    OutputFormat format;
    RETURN_IF_FAILED(DeriveOutputFormat(pmt, &format));
    RETURN_HR_IF(MF_E_INVALIDMEDIATYPE, m_pInType && !FormatsFit(m_inFormat, format));

    m_pOutType = pmt;
    m_outFormat = format;
    ForgetLastFrame();  // no frame kept for this type yet
    // Matched already, sizes included: frames may flow whenever an input type is set.
    m_hrTypePair = m_pInType ? S_OK : MF_E_TRANSFORM_TYPE_NOT_SET;
    if (m_pInType) m_bFlip = bFlip;
    return S_OK;
}

// Frames flow only for a pair that CheckTransform accepts and whose sizes fit,
// whichever type was set last.
void CMFTCallback::ValidateTypePair()
{
    m_hrTypePair = MF_E_TRANSFORM_TYPE_NOT_SET;
    if (!m_pInType || !m_pOutType) return;

    BOOL bFlip = FALSE;
    if (CheckTransform(m_pInType.Get(), m_pOutType.Get(), &bFlip) != S_OK) return;
    if (!FormatsFit(m_inFormat, m_outFormat)) return;

    m_bFlip = bFlip;
    m_hrTypePair = S_OK;
}
