#pragma once
// The end of the session mode's pipeline: every frame that reaches the sample
// grabber sink is matched to its input frame by its time stamp and goes to
// the host's output (on the writer's thread), laid out as the sink's type.

#include "FrameSource.h"
#include "FrameWriter.h"
#include "IGrabbedSampleHandler.h"
#include "InputTimeline.h"
#include "OutputFrames.h"

#include "util/ComPtr.h"

#include <mftransform.h>

#include <string>

class CGrabbedFrames : public IGrabbedSampleHandler
{
public:
    // pTransform: the transform whose output type the summary shows.
    // pSinkType: the type the sink was made with, which its frames have
    // (the loader may convert behind the transform). pTimeline: the times of
    // the frames that went into the transform. pInputs: a source of its own
    // for the pixel check with no callback bound, or null. Everything must
    // outlive the session.
    CGrabbedFrames(IMFTransform* pTransform, IMFMediaType* pSinkType, CInputTimeline* pTimeline,
                   COutputFrames& output, const CDibPalette& palette, CFrameSource* pInputs)
        : m_pTransform(pTransform), m_pSinkType(pSinkType), m_pTimeline(pTimeline), m_output(output),
          m_palette(palette), m_pInputs(pInputs)
    {
    }

    // Before the session: starts the writer's thread.
    HRESULT Start();
    HRESULT OnGrabbedSample(LONGLONG time, LONGLONG duration, bool bDiscontinuity, const BYTE* pData,
                            DWORD cbData) override;
    // After the session: waits until every frame is written; the first
    // failure of any.
    HRESULT Finish() { return m_writer.Finish(); }

    // Read once the session has ended.
    UINT32 LayoutChanges() const { return m_layoutChanges; }
    // The transform's output type (and the sink's, when it differs).
    const std::string& OutputType() const { return m_outputType; }

private:
    HRESULT ReadLayout(COutputFrames::Layout* pLayout, std::string* pDescription) const;

    IMFTransform* m_pTransform;
    ComPtr<IMFMediaType> m_pSinkType;
    CInputTimeline* m_pTimeline;
    COutputFrames& m_output;
    CDibPalette m_palette;
    CFrameSource* m_pInputs;
    CFrameWriter m_writer;
    bool m_bHaveLayout = false;
    UINT32 m_layoutChanges = 0;
    std::string m_outputType;
};
