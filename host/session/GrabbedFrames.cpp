/*
 * Turns each sample from the sink into a self-contained frame for the writer's thread: its layout,
 * the index of its input frame and a copy of its bytes. The layout is read from the media types
 * for every sample, but is flagged as new only when its description differs from the last one.
 * Start has to come first, because OnGrabbedSample posts to the writer it sets up.
 */
#include "GrabbedFrames.h"

#include "HostReport.h"
#include "PixelFormat.h"

#include "mf/DibLayout.h"

#include <mfapi.h>
#include <mferror.h>

#include <new>

namespace
{
struct TypeLayout
{
    const PixelFormat* pFormat = nullptr;
    UINT32 width = 0, height = 0;
    bool bTopDown = false;
};

// RGB types without a stride are bottom-up.
TypeLayout LayoutOf(IMFMediaType* pType)
{
    TypeLayout layout;
    GUID subtype = GUID_NULL;
    UINT32 stride = 0;
    pType->GetGUID(MF_MT_SUBTYPE, &subtype);
    MFGetAttributeSize(pType, MF_MT_FRAME_SIZE, &layout.width, &layout.height);
    layout.pFormat = FindPixelFormatBySubtype(subtype);
    // The attribute is unsigned but carries a signed stride: 0xFFFFF100 reads as -3840, which
    // means bottom-up. A stride of 0 counts as bottom-up too.
    layout.bTopDown = SUCCEEDED(pType->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)) && static_cast<INT32>(stride) > 0;
    return layout;
}

std::string Describe(const TypeLayout& layout)
{
    return std::to_string(layout.width) + "x" + std::to_string(layout.height) + " "
           + (layout.pFormat ? layout.pFormat->pszName : "?") + ", " + (layout.bTopDown ? "top-down" : "bottom-up");
}
}

HRESULT CGrabbedFrames::Start()
{
    UINT64 cbFrame = 0;
    if (m_pSinkType)
    {
        const TypeLayout sink = LayoutOf(m_pSinkType.Get());
        // An unknown format leaves cbFrame at 0, and the writer then falls back to its fixed limit
        // of waiting frames.
        if (sink.pFormat) cbFrame = DibImageBytes(sink.pFormat->bitCount, sink.width, sink.height);
    }
    HRESULT hr = m_writer.Start(&m_output, m_pInputs, cbFrame);
    return FAILED(hr) ? ReportFailure(hr, "cannot start the thread that writes the frames") : S_OK;
}

HRESULT CGrabbedFrames::ReadLayout(COutputFrames::Layout* pLayout, std::string* pDescription) const
{
    // The frames are laid out as the sink's type; the transform's output
    // type says what the loader made of the transform.
    ComPtr<IMFMediaType> pOutput;
    HRESULT hr = m_pTransform->GetOutputCurrentType(0, pOutput.put());
    if (FAILED(hr)) return ReportFailure(hr, "the transform has no output type while frames reach the sink");
    const TypeLayout output = LayoutOf(pOutput.Get());
    // With no sink type the transform's output type serves for both, so the description below gets
    // no second part.
    const TypeLayout sink = m_pSinkType ? LayoutOf(m_pSinkType.Get()) : output;
    if (!sink.pFormat || sink.width == 0 || sink.height == 0)
        return ReportFailure(MF_E_INVALIDMEDIATYPE, "the output type is not one the host knows");
    pLayout->width = sink.width;
    pLayout->height = sink.height;
    pLayout->bitCount = sink.pFormat->bitCount;
    pLayout->bTopDown = sink.bTopDown;
    pLayout->palette = m_palette;
    *pDescription = Describe(output);
    const std::string atSink = Describe(sink);
    if (atSink != *pDescription) *pDescription += "; " + atSink + " at the sink";
    return S_OK;
}

HRESULT CGrabbedFrames::OnGrabbedSample(LONGLONG time, LONGLONG duration, bool bDiscontinuity, const BYTE* pData,
                                        DWORD cbData)
{
    // Read again for every frame, so that a change in the middle of the stream shows.
    CFrameWriter::Frame frame;
    std::string description;
    HRESULT hr = ReadLayout(&frame.layout, &description);
    if (FAILED(hr)) return hr;
    if (!m_bHaveLayout || description != m_outputType)
    {
        // The first layout is not a change: sizes 640x480, 1280x720 and 640x480 in turn count as 2
        // changes.
        if (m_bHaveLayout) ++m_layoutChanges;
        m_bHaveLayout = true;
        m_outputType = description;
        frame.bNewLayout = true;
    }
    // A frame at the sink is the input frame with its time stamp.
    if (!m_pTimeline->Find(time, &frame.inputIndex))
        return ReportFailure(E_UNEXPECTED, "a frame reached the sink before any went into the transform");
    frame.time = time;
    frame.duration = duration;
    frame.bDiscontinuity = bDiscontinuity;
    try
    {
        // The bytes are copied because pData ends with this call, while the writer reads them
        // later on its own thread.
        frame.data.assign(pData, pData + cbData);
    }
    catch (const std::bad_alloc&)
    {
        return ReportFailure(E_OUTOFMEMORY, "no memory to keep a frame that reached the sink");
    }
    m_writer.Post(std::move(frame));
    return S_OK;
}
