/*
 * Builds a linear topology from source through transforms to sink and runs a media session over
 * it, polling for events on the caller's thread. Run builds the topology and hands it to
 * RunTopology, which sets it, starts the session and loops over NextEvent until the session has
 * closed or stays quiet too long. Each event is added to the report, and the report's counts and
 * flags in turn decide how long the next wait may be. The first failure is the one kept in
 * hrStatus. After the loop the session is shut down first, then the source and the sink.
 */
#include "MediaSessionRunner.h"

#include "util/ComPtr.h"

#include <mfapi.h>
#include <mferror.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
// Asks the topology loader to try the source's types on the transform and to
// set the transform's output type; some loaders leave it unset without it.
const GUID kTopologyEnumerateSourceTypes = { 0x6248c36d, 0x5d0b, 0x4f40, { 0xa0, 0xbb, 0xb0, 0xb3, 0x05, 0xf7, 0x76, 0x98 } };

// pObject may be null: a source node is described by attributes that the caller sets afterwards,
// not by an object. The node is already in the topology when it is handed out.
HRESULT AddNode(IMFTopology* pTopology, MF_TOPOLOGY_TYPE type, IUnknown* pObject, IMFTopologyNode** ppNode)
{
    ComPtr<IMFTopologyNode> pNode;
    HRESULT hr = MFCreateTopologyNode(type, pNode.put());
    if (SUCCEEDED(hr) && pObject) hr = pNode->SetObject(pObject);
    if (SUCCEEDED(hr)) hr = pTopology->AddNode(pNode.Get());
    if (FAILED(hr)) return hr;
    *ppNode = pNode.Detach();
    return S_OK;
}

// How long MESessionEnded may take once the end of the presentation came and
// no more frames reach the sink.
const DWORD kEndedGraceMs = 5000;

// Waits for the next event without blocking for good: gives up once neither
// an event nor a frame at the sink has come for quietMs.
HRESULT NextEvent(IMFMediaSession* pSession, DWORD quietMs, const SessionWatch& watch, IMFMediaEvent** ppEvent)
{
    // The clock starts afresh with each call, so every event that arrives renews the full quietMs.
    // Without framesAtSink both counts stay 0 and only events count as progress.
    DWORD since = GetTickCount();
    UINT32 frames = watch.framesAtSink ? watch.framesAtSink() : 0;
    for (;;)
    {
        HRESULT hr = pSession->GetEvent(MF_EVENT_FLAG_NO_WAIT, ppEvent);
        // Anything but an empty queue ends the wait, whether it is an event or a failure of
        // GetEvent itself.
        if (hr != MF_E_NO_EVENTS_AVAILABLE) return hr;
        const UINT32 now = watch.framesAtSink ? watch.framesAtSink() : 0;
        if (now != frames)
        {
            frames = now;
            since = GetTickCount();
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        if (GetTickCount() - since > quietMs) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        // Runs on the polling thread, so the time it takes delays the next look at the queue and
        // counts towards the quiet time.
        if (watch.onIdle) watch.onIdle();
        Sleep(2);
    }
}
}

HRESULT CMediaSessionRunner::BuildTopology(IMFMediaSource* pSource, IMFTransform* pTransform,
                                           IMFActivate* pSinkActivate, IMFTopology** ppTopology)
{
    if (!pSource || !pTransform || !pSinkActivate || !ppTopology) return E_POINTER;
    ComPtr<IMFPresentationDescriptor> pPresentation;
    HRESULT hr = pSource->CreatePresentationDescriptor(pPresentation.put());
    if (FAILED(hr)) return hr;
    BOOL bSelected = FALSE;
    ComPtr<IMFStreamDescriptor> pStream;
    // Stream 0 is taken whether or not it is selected; this suits a source with a single video
    // stream. BuildChain accepts any other stream through its descriptor.
    if (FAILED(hr = pPresentation->GetStreamDescriptorByIndex(0, &bSelected, pStream.put()))) return hr;
    return BuildChain(pSource, pPresentation.Get(), pStream.Get(), &pTransform, 1, pSinkActivate, ppTopology);
}

// Prepares a topology that the session will take without resolving it. No loader runs then to turn
// the activate into a sink, so the sink is activated here and its first stream sink goes into the
// output node. The chain is still built with the activate, which lets BuildTopology serve both
// cases.
HRESULT CMediaSessionRunner::BuildResolvedTopology(IMFMediaSource* pSource, IMFTransform* pTransform,
                                                   IMFActivate* pSinkActivate, IMFTopology** ppTopology)
{
    if (!pSinkActivate || !ppTopology) return E_POINTER;
    ComPtr<IMFMediaSink> pSink;
    ComPtr<IMFStreamSink> pStreamSink;
    HRESULT hr = pSinkActivate->ActivateObject(IID_IMFMediaSink, reinterpret_cast<void**>(pSink.put()));
    if (SUCCEEDED(hr)) hr = pSink->GetStreamSinkByIndex(0, pStreamSink.put());
    ComPtr<IMFTopology> pTopology;
    if (SUCCEEDED(hr)) hr = BuildTopology(pSource, pTransform, pSinkActivate, pTopology.put());
    if (FAILED(hr)) return hr;
    // The output node is the last one; it takes the stream sink in place of the activate.
    WORD count = 0;
    if (FAILED(hr = pTopology->GetNodeCount(&count))) return hr;
    for (WORD i = 0; i < count; ++i)
    {
        ComPtr<IMFTopologyNode> pNode;
        MF_TOPOLOGY_TYPE type = MF_TOPOLOGY_MAX;
        if (FAILED(hr = pTopology->GetNode(i, pNode.put()))) return hr;
        // The node is recognised by its type, not by its position; one whose type cannot be read
        // is passed over.
        if (SUCCEEDED(pNode->GetNodeType(&type)) && type == MF_TOPOLOGY_OUTPUT_NODE
            && FAILED(hr = pNode->SetObject(pStreamSink.Get())))
            return hr;
    }
    *ppTopology = pTopology.Detach();
    return S_OK;
}

HRESULT CMediaSessionRunner::BuildChain(IMFMediaSource* pSource, IMFPresentationDescriptor* pPresentation,
                                        IMFStreamDescriptor* pStream, IMFTransform* const* ppTransforms,
                                        size_t transforms, IMFActivate* pSinkActivate, IMFTopology** ppTopology)
{
    if (!pSource || !pPresentation || !pStream || (transforms && !ppTransforms) || !pSinkActivate || !ppTopology)
        return E_POINTER;
    ComPtr<IMFTopology> pTopology;
    HRESULT hr = MFCreateTopology(pTopology.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = pTopology->SetUINT32(kTopologyEnumerateSourceTypes, TRUE))) return hr;

    ComPtr<IMFTopologyNode> pSourceNode;
    if (FAILED(hr = AddNode(pTopology.Get(), MF_TOPOLOGY_SOURCESTREAM_NODE, nullptr, pSourceNode.put()))) return hr;
    // These three attributes go together: the session needs the source, the presentation and the
    // stream to know what the node delivers.
    if (FAILED(hr = pSourceNode->SetUnknown(MF_TOPONODE_SOURCE, pSource))) return hr;
    if (FAILED(hr = pSourceNode->SetUnknown(MF_TOPONODE_PRESENTATION_DESCRIPTOR, pPresentation))) return hr;
    if (FAILED(hr = pSourceNode->SetUnknown(MF_TOPONODE_STREAM_DESCRIPTOR, pStream))) return hr;
    ComPtr<IMFTopologyNode> pLast = pSourceNode;
    // One pass more than there are transforms, the last one adding the output node. With 2
    // transforms, i = 0 and 1 add them and i = 2 adds the sink; with 0, the source is connected
    // straight to the sink.
    for (size_t i = 0; i <= transforms; ++i)
    {
        ComPtr<IMFTopologyNode> pNode;
        hr = i < transforms ? AddNode(pTopology.Get(), MF_TOPOLOGY_TRANSFORM_NODE, ppTransforms[i], pNode.put())
                            : AddNode(pTopology.Get(), MF_TOPOLOGY_OUTPUT_NODE, pSinkActivate, pNode.put());
        if (FAILED(hr) || FAILED(hr = pLast->ConnectOutput(0, pNode.Get(), 0))) return hr;
        pLast = pNode;
    }
    *ppTopology = pTopology.Detach();
    return S_OK;
}

namespace
{
// The loader's result comes with MESessionTopologyStatus: ready.
void ReadResolvedTopology(IMFMediaEvent* pEvent, CSessionReport* pReport, ComPtr<IMFTopology>* pResolved)
{
    UINT32 status = 0;
    // Other topology states also arrive with this event and carry nothing to read here, so
    // pResolved keeps its value.
    if (FAILED(pEvent->GetUINT32(MF_EVENT_TOPOLOGY_STATUS, &status)) || status != MF_TOPOSTATUS_READY) return;
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(pEvent->GetValue(&value)) && value.vt == VT_UNKNOWN && value.punkVal)
    {
        ComPtr<IMFTopology> pTopology;
        if (SUCCEEDED(value.punkVal->QueryInterface(IID_IMFTopology, reinterpret_cast<void**>(pTopology.put()))))
        {
            pReport->chain.Read(pTopology.Get());
            *pResolved = pTopology;
        }
    }
    // Releases the reference held by the event's value; the one from QueryInterface is separate
    // and keeps the topology alive.
    PropVariantClear(&value);
}
}

HRESULT CMediaSessionRunner::Run(IMFMediaSource* pSource, IMFTransform* pTransform, IMFActivate* pSinkActivate,
                                 CSessionReport* pReport, const SessionWatch& watch)
{
    if (!pReport) return E_POINTER;
    ComPtr<IMFTopology> pTopology;
    HRESULT hr = watch.bResolved ? BuildResolvedTopology(pSource, pTransform, pSinkActivate, pTopology.put())
                                 : BuildTopology(pSource, pTransform, pSinkActivate, pTopology.put());
    // The comma operator records the step and the status in one statement; the value returned is
    // the last one, hr.
    if (FAILED(hr)) return pReport->failedAt = "building the topology", pReport->hrStatus = hr;
    return RunTopology(pTopology.Get(), pSource, pSinkActivate, pReport, watch);
}

HRESULT CMediaSessionRunner::RunTopology(IMFTopology* pTopology, IMFMediaSource* pSource,
                                         IMFActivate* pSinkActivate, CSessionReport* pReport,
                                         const SessionWatch& watch)
{
    if (!pReport) return E_POINTER;
    if (!pTopology) return pReport->failedAt = "building the topology", pReport->hrStatus = E_POINTER;
    HRESULT hr;
    ComPtr<IMFMediaSession> pSession;
    if (FAILED(hr = MFCreateMediaSession(nullptr, pSession.put())))
        return pReport->failedAt = "MFCreateMediaSession", pReport->hrStatus = hr;

    // The session runs its commands in order: the start waits for the topology.
    pReport->bResolvedByHost = watch.bResolved;
    // Without the flag the session's topology loader completes the chain and may insert
    // converters; with it the topology is used exactly as built.
    hr = pSession->SetTopology(watch.bResolved ? MFSESSION_SETTOPOLOGY_NORESOLUTION : 0, pTopology);
    PROPVARIANT start;
    PropVariantInit(&start);
    // An empty PROPVARIANT as start position means the current one, which for a new session is the
    // beginning.
    if (SUCCEEDED(hr)) hr = pSession->Start(&GUID_NULL, &start);
    if (FAILED(hr)) pReport->failedAt = "starting the session", pReport->hrStatus = hr;

    // A failed start does not return at once: the session is closed and the loop below still waits
    // for MESessionClosed, so that the shutdown at the end runs in this case too.
    bool bClosing = FAILED(hr);
    if (bClosing) pSession->Close();
    ComPtr<IMFTopology> pResolved;
    for (;;)
    {
        ComPtr<IMFMediaEvent> pEvent;
        const bool bPresented = pReport->Count(MEEndOfPresentation) != 0;
        // The short wait covers two phases after the end of the presentation: waiting for
        // MESessionEnded, and waiting for the close that the host began because that event did not
        // come. A close after a proper MESessionEnded, or after a failure, waits for stallMs.
        const bool bAwaitingEnd = bPresented && (!bClosing || pReport->bClosedWithoutEnded);
        if (FAILED(hr = NextEvent(pSession.Get(), bAwaitingEnd ? kEndedGraceMs : watch.stallMs, watch, pEvent.put())))
        {
            // Every frame reached the sink, but the session never said it
            // ended (Wine 8 loses that event now and then): close it.
            if (bPresented && !bClosing)
            {
                // hrStatus is left alone, so a lost end event does not by itself make the run
                // fail.
                pReport->bClosedWithoutEnded = true;
                bClosing = true;
                pSession->Close();
                continue;
            }
            // Every frame reached the sink and the host closed, but the close
            // never completed (Wine 8 now and then: no thread of the process
            // is left working on it). Shut down as after MESessionClosed.
            if (bPresented && pReport->bClosedWithoutEnded)
            {
                pReport->bShutWithoutClosed = true;
                break;
            }
            // An earlier failure is the cause worth reporting, so a timeout while closing after it
            // does not replace it.
            if (SUCCEEDED(pReport->hrStatus))
            {
                char seconds[32];
                std::snprintf(seconds, sizeof(seconds), "%.1f s", watch.stallMs / 1000.0);
                pReport->failedAt = std::string(watch.framesAtSink ? "waiting for frames (none reached the sink, nor any event, for "
                                                                   : "waiting for session events (none for ")
                                    + seconds + ")";
                pReport->hrStatus = hr;
            }
            break;
        }
        MediaEventType type = MEUnknown;
        HRESULT hrEvent = S_OK;
        pEvent->GetType(&type);
        pEvent->GetStatus(&hrEvent);
        // Added before the checks below can leave the loop, so MESessionClosed is in the report as
        // well, and the next pass finds MEEndOfPresentation in the count.
        pReport->AddEvent(type);
        if (type == MESessionTopologyStatus) ReadResolvedTopology(pEvent.Get(), pReport, std::addressof(pResolved));
        // The topology kept from the ready status is looked at once more when the frames are
        // through; without such a status there is nothing to update.
        if (type == MEEndOfPresentation && pResolved) pReport->chain.Update(pResolved.Get());
        if (type == MESessionClosed) break;
        if (FAILED(hrEvent) && SUCCEEDED(pReport->hrStatus))
        {
            pReport->failedAt = CSessionReport::EventName(type);
            pReport->hrStatus = hrEvent;
        }
        // The end of the stream, or a failure: close, and wait for the close.
        if (!bClosing && (type == MESessionEnded || FAILED(hrEvent)))
        {
            // Set along with Close so that a later failing event does not close the session a
            // second time. The loop goes on, as Close only completes with MESessionClosed.
            bClosing = true;
            pSession->Close();
        }
    }
    // The session goes first, while the source and sink it uses are still alive. Shutting down the
    // source is left to the application by the platform, so it is done here.
    pSession->Shutdown();
    if (pSource) pSource->Shutdown();
    if (pSinkActivate) pSinkActivate->ShutdownObject();
    return pReport->hrStatus;
}
