#pragma once
// The frames of a video file as uncompressed RGB, for a frame media source:
// the platform's source reader decodes them, and where the reader hands out
// YUV the platform's video processor converts them to top-down RGB32. This
// is the chain an application builds itself where the topology loader
// cannot add the converter (Wine 8). A thread of its own decodes a few
// frames ahead of the session (a reader called from inside the session's
// work queue, or while a thread of it waits, waits for good on Wine 8), so
// memory stays bounded whatever the file's length and size.

#include "BoundedQueue.h"
#include "ISampleProvider.h"

#include "util/ComPtr.h"
#include "util/CriticalSection.h"
#include "util/Handle.h"

#include <mfidl.h>
#include <mfreadwrite.h>
#include <mftransform.h>

#include <string>

class CDecodedFrames : public ISampleProvider
{
public:
    ~CDecodedFrames() override;

    // Opens the file and starts decoding; *ppType: the type of the frames
    // MakeSample hands out.
    HRESULT Open(IMFMediaSource* pSource, IMFMediaType** ppType);
    // Stops decoding (MakeSample fails from then on); the destructor does it too.
    void Close();

    // The frames in order from 0: E_PENDING while the decoder is behind,
    // MF_E_END_OF_STREAM after the last one, the decoder's failure when it failed.
    HRESULT MakeSample(UINT32 index, IMFSample** ppSample) override;

    // "source reader (I420) -> video processor (RGB32 top-down)", once open.
    const std::string& Describe() const { return m_description; }
    // Frames handed out; read once the session has ended.
    UINT32 Handed() const { return m_nextIndex; }
    // Frames decoded so far, and the decoder's failure (S_OK while none).
    UINT32 Decoded();
    HRESULT Failure();

private:
    static DWORD WINAPI DecodeThread(void* pParameter);
    void Decode();
    HRESULT OpenConverter(IMFMediaType* pDecoded, IMFMediaType** ppRgb);
    HRESULT ReadNext(IMFSample** ppSample);
    HRESULT Convert(IMFSample* pDecoded, IMFSample** ppRgb);

    ComPtr<IMFSourceReader> m_pReader;
    ComPtr<IMFTransform> m_pConverter;  // null when the reader hands out RGB
    DWORD m_cbOutput = 0;
    std::string m_description;
    CBoundedQueue<ComPtr<IMFSample>> m_ahead;
    CHandle m_hThread;
    UINT32 m_nextIndex = 0;  // what MakeSample hands out next
    CCritSec m_cs;           // the counts below
    UINT32 m_decoded = 0;
    HRESULT m_hrFailure = S_OK;
};
