#pragma once
// Runs frames through a transform inside the platform's own pipeline: a
// topology of source node, transform node and output node, resolved by the
// Media Session's topology loader and run to the end of the stream.

#include "SessionReport.h"

#include <functional>

#include <mfidl.h>
#include <mftransform.h>

class CMediaSessionRunner
{
public:
    // Blocks until the session has ended and closed (or failed); every event
    // goes into pReport. The sink activate is shut down before it returns,
    // the source too. maxQuietMs: a session that sends no event for that
    // long is given up as stuck.
    // onIdle runs on the calling thread whenever no event is waiting.
    static HRESULT Run(IMFMediaSource* pSource, IMFTransform* pTransform, IMFActivate* pSinkActivate,
                       CSessionReport* pReport, const std::function<void()>& onIdle = nullptr,
                       DWORD maxQuietMs = 30000);
    // The same with a topology of the caller's; pSource and pSinkActivate
    // are its ends, shut down at the end.
    static HRESULT RunTopology(IMFTopology* pTopology, IMFMediaSource* pSource, IMFActivate* pSinkActivate,
                               CSessionReport* pReport, const std::function<void()>& onIdle = nullptr,
                               DWORD maxQuietMs = 30000);

    // Source node -> transform node -> output node, the one stream of the source.
    static HRESULT BuildTopology(IMFMediaSource* pSource, IMFTransform* pTransform, IMFActivate* pSinkActivate,
                                 IMFTopology** ppTopology);
    // Source node of the given stream -> each transform in order -> output node.
    static HRESULT BuildChain(IMFMediaSource* pSource, IMFPresentationDescriptor* pPresentation,
                              IMFStreamDescriptor* pStream, IMFTransform* const* ppTransforms, size_t transforms,
                              IMFActivate* pSinkActivate, IMFTopology** ppTopology);
};
