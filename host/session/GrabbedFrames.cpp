/*
 * Receives each frame from the grabber sink, works out its memory layout from the current media
 * type, and passes it to the host's output together with the input picture it was probably made
 * from. The layout is handed to the output before the first frame and again whenever its
 * description changes. Input and output are paired by time stamp, not by counting, so a withheld
 * frame does not shift the pairs after it.
 */
#include "GrabbedFrames.h"

#include "FrameMediaType.h"
#include "HostReport.h"
#include "PixelFormat.h"

#include <mfapi.h>
#include <mferror.h>

// A sink type, if one was set, takes precedence over asking the transform. The description doubles
// as the key by which OnGrabbedSample detects a change, so a layout property missing from the text
// would change unnoticed.
HRESULT CGrabbedFrames::ReadLayout(COutputFrames::Layout* pLayout, std::string* pDescription) const
{
    ComPtr<IMFMediaType> pType = m_pSinkType;
    HRESULT hr = pType ? S_OK : m_pTransform->GetOutputCurrentType(0, pType.put());
    if (FAILED(hr)) return ReportFailure(hr, "the transform has no output type while frames reach the sink");
    GUID subtype = GUID_NULL;
    UINT32 width = 0, height = 0, stride = 0;
    pType->GetGUID(MF_MT_SUBTYPE, &subtype);
    MFGetAttributeSize(pType.Get(), MF_MT_FRAME_SIZE, &width, &height);
    const PixelFormat* pFormat = FindPixelFormatBySubtype(subtype);
    if (!pFormat || width == 0 || height == 0) return ReportFailure(MF_E_INVALIDMEDIATYPE, "the output type is not one the host knows");
    pLayout->width = width;
    pLayout->height = height;
    pLayout->bitCount = pFormat->bitCount;
    // The attribute is stored unsigned but holds a signed stride, hence the cast: 0xFFFFFF00 reads
    // as -256 and means bottom-up. A type without the attribute also counts as bottom-up.
    pLayout->bTopDown = SUCCEEDED(pType->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)) && static_cast<INT32>(stride) > 0;
    pLayout->palette = m_palette;
    *pDescription = std::to_string(width) + "x" + std::to_string(height) + " " + pFormat->pszName + ", "
                    + (pLayout->bTopDown ? "top-down" : "bottom-up") + (m_pSinkType ? " at the sink" : "");
    return S_OK;
}

HRESULT CGrabbedFrames::OnGrabbedSample(LONGLONG time, LONGLONG duration, bool bDiscontinuity, const BYTE* pData,
                                        DWORD cbData)
{
    // The output type is the topology loader's choice; it is read again for
    // every frame, so that a change in the middle of the stream shows.
    COutputFrames::Layout layout;
    std::string description;
    HRESULT hr = ReadLayout(&layout, &description);
    if (FAILED(hr)) return hr;
    if (!m_bHaveLayout || description != m_outputType)
    {
        // The first layout is not counted as a change.
        if (m_bHaveLayout) ++m_layoutChanges;
        m_bHaveLayout = true;
        m_outputType = description;
        m_output.SetLayout(layout);
    }

    // Rounds to the nearest frame, so small time stamp errors do not pick the neighbour: if
    // kFrameDuration were 400000, a time of 399999 would give index 1, not 0. Negative times map
    // to 0.
    const UINT32 inputIndex = time >= 0 ? static_cast<UINT32>((time + kFrameDuration / 2) / kFrameDuration) : 0;
    const CDibImage* pInput = nullptr;
    std::string why;
    // Without an input source, past its last frame or after a failed read, pInput stays null and
    // the output frame is still taken.
    if (m_pInputs && inputIndex < m_pInputs->FrameCount() && SUCCEEDED(m_pInputs->Read(inputIndex, &m_input, &why)))
        pInput = &m_input;
    return m_output.Take(inputIndex, pData, cbData, time, duration, bDiscontinuity, pInput);
}
