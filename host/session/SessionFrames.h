#pragma once
// The frames of the session mode's media source: each request of the Media
// Session reads the next input frame into a sample.

#include "FrameSource.h"
#include "ProgressLine.h"
#include "ISampleProvider.h"

#include <string>

class CSessionFrames : public ISampleProvider
{
public:
    CSessionFrames(CFrameSource& source, CProgressLine& progress) : m_source(source), m_progress(progress) {}

    HRESULT MakeSample(UINT32 index, IMFSample** ppSample) override;

    // Read once the session has ended.
    UINT32 Provided() const { return m_provided; }
    // Frames that could not be made (the stream ends at the first), and why.
    UINT32 NotMade() const { return m_notMade; }
    HRESULT FailureCode() const { return m_hrFailure; }
    const std::string& Failure() const { return m_failure; }

private:
    CFrameSource& m_source;
    CProgressLine& m_progress;
    CDibImage m_image;
    UINT32 m_provided = 0;
    UINT32 m_notMade = 0;
    HRESULT m_hrFailure = S_OK;
    std::string m_failure;
};
