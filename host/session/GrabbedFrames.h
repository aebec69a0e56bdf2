#pragma once
// The end of the session mode's pipeline: every frame that reaches the sample
// grabber sink goes to the host's output, laid out as the output type that
// the topology loader set on the transform.

#include "FrameSource.h"
#include "OutputFrames.h"
#include "IGrabbedSampleHandler.h"

#include "util/ComPtr.h"

#include <mftransform.h>

#include <string>

class CGrabbedFrames : public IGrabbedSampleHandler
{
public:
    // pInputs: a source of its own for the pixel check with no callback
    // bound, or null. Everything must outlive the session.
    CGrabbedFrames(IMFTransform* pTransform, COutputFrames& output, const CDibPalette& palette, CFrameSource* pInputs)
        : m_pTransform(pTransform), m_output(output), m_palette(palette), m_pInputs(pInputs)
    {
    }

    // Frames at the sink laid out as pType (when the loader may convert
    // again behind the transform) instead of as the transform's output type.
    void UseSinkType(IMFMediaType* pType) { m_pSinkType = pType; }

    HRESULT OnGrabbedSample(LONGLONG time, LONGLONG duration, bool bDiscontinuity, const BYTE* pData,
                            DWORD cbData) override;

    // Read once the session has ended.
    UINT32 LayoutChanges() const { return m_layoutChanges; }
    const std::string& OutputType() const { return m_outputType; }

private:
    HRESULT ReadLayout(COutputFrames::Layout* pLayout, std::string* pDescription) const;

    IMFTransform* m_pTransform;
    ComPtr<IMFMediaType> m_pSinkType;
    COutputFrames& m_output;
    CDibPalette m_palette;
    CFrameSource* m_pInputs;
    bool m_bHaveLayout = false;
    UINT32 m_layoutChanges = 0;
    std::string m_outputType;
    CDibImage m_input;
};
