#pragma once
// The frames of a video file as uncompressed RGB, for a frame media source:
// the platform's source reader decodes them, and where the reader hands out
// YUV the platform's video processor converts them to top-down RGB32. This
// is the chain an application builds itself where the topology loader
// cannot add the converter (Wine 8). Every frame is decoded at Open and kept:
// a reader called from inside the session's work queue waits for good on
// Wine 8. At most the first 1800 frames are kept.

#include "ISampleProvider.h"

#include "util/ComPtr.h"
#include "util/CriticalSection.h"

#include <mfidl.h>
#include <mfreadwrite.h>
#include <mftransform.h>

#include <string>
#include <vector>

class CDecodedFrames : public ISampleProvider
{
public:
    // Opens the file; *ppType: the type of the frames MakeSample hands out.
    HRESULT Open(IMFMediaSource* pSource, IMFMediaType** ppType);

    // Frame index of the file, as decoded at Open.
    HRESULT MakeSample(UINT32 index, IMFSample** ppSample) override;

    // "source reader (I420) -> video processor (RGB32 top-down)", once open.
    const std::string& Describe() const { return m_description; }
    UINT32 FrameCount() const { return static_cast<UINT32>(m_frames.size()); }

private:
    HRESULT OpenConverter(IMFMediaType* pDecoded, IMFMediaType** ppRgb);
    HRESULT ReadNext(IMFSample** ppSample);
    HRESULT Convert(IMFSample* pDecoded, IMFSample** ppRgb);

    CCritSec m_cs;
    ComPtr<IMFSourceReader> m_pReader;
    ComPtr<IMFTransform> m_pConverter;  // null when the reader hands out RGB
    DWORD m_cbOutput = 0;
    std::vector<ComPtr<IMFSample>> m_frames;
    std::string m_description;
};
