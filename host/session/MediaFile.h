#pragma once
// A video file opened by the platform's source resolver, which picks the
// media source for the container (and, on Wine, decodes inside it).

#include <mfidl.h>

#include <string>

class CMediaFile
{
public:
    // path: relative to the current folder, or full. One reference for the caller.
    static HRESULT Open(const std::string& path, IMFMediaSource** ppSource);

    // The first video stream of the source, selected, with every other
    // stream deselected: its descriptor and the presentation it belongs to.
    static HRESULT SelectVideoStream(IMFMediaSource* pSource, IMFPresentationDescriptor** ppPresentation,
                                     IMFStreamDescriptor** ppStream);
};
