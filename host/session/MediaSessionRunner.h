#pragma once
// Runs frames through a transform inside the platform's own pipeline: a
// topology of source node, transform node and output node, resolved by the
// Media Session's topology loader and run to the end of the stream.

#include "SessionReport.h"

#include <functional>

#include <mfidl.h>
#include <mftransform.h>

// How a run tells a session at work from a stuck one: a session may send no
// event at all between its start and the end of the presentation, however
// long the file, so what counts is frames reaching the sink.
struct SessionWatch
{
    // Frames that reached the sink so far; from the calling thread. Null:
    // only the session's events count as progress.
    std::function<UINT32()> framesAtSink;
    // A session with neither a frame at the sink nor an event for this long
    // is given up as stuck.
    DWORD stallMs = 30000;
    // Runs on the calling thread whenever no event is waiting.
    std::function<void()> onIdle;
    // The topology's types are all set and its output node holds the stream
    // sink itself: the session plays it without the topology loader.
    bool bResolved = false;
};

class CMediaSessionRunner
{
public:
    // Blocks until the session has ended and closed (or failed); every event
    // goes into pReport. The sink activate is shut down before it returns,
    // the source too.
    static HRESULT Run(IMFMediaSource* pSource, IMFTransform* pTransform, IMFActivate* pSinkActivate,
                       CSessionReport* pReport, const SessionWatch& watch = SessionWatch());
    // The same with a topology of the caller's; pSource and pSinkActivate
    // are its ends, shut down at the end.
    static HRESULT RunTopology(IMFTopology* pTopology, IMFMediaSource* pSource, IMFActivate* pSinkActivate,
                               CSessionReport* pReport, const SessionWatch& watch = SessionWatch());

    // Source node -> transform node -> output node, the one stream of the source.
    static HRESULT BuildTopology(IMFMediaSource* pSource, IMFTransform* pTransform, IMFActivate* pSinkActivate,
                                 IMFTopology** ppTopology);
    // The same, resolved by the caller: the output node holds the sink's
    // stream sink, and the types of source, transform and sink must already
    // match (for SessionWatch::bResolved).
    static HRESULT BuildResolvedTopology(IMFMediaSource* pSource, IMFTransform* pTransform,
                                         IMFActivate* pSinkActivate, IMFTopology** ppTopology);
    // Source node of the given stream -> each transform in order -> output node.
    static HRESULT BuildChain(IMFMediaSource* pSource, IMFPresentationDescriptor* pPresentation,
                              IMFStreamDescriptor* pStream, IMFTransform* const* ppTransforms, size_t transforms,
                              IMFActivate* pSinkActivate, IMFTopology** ppTopology);
};
