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
    // False where the platform's topology loader cannot add the converter a
    // decoded file needs in front of a transform: Wine before 9 crashes (in
    // mf.dll, cloning the topology) resolving source, transform and sink then,
    // even with the converter in the topology and every type set. There the
    // frames are decoded and converted by the host, as the session goes (CDecodedFrames).
    static bool LoaderAddsConverters();

    static HRESULT SelectVideoStream(IMFMediaSource* pSource, IMFPresentationDescriptor** ppPresentation,
                                     IMFStreamDescriptor** ppStream);
};
