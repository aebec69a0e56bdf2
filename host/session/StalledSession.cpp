#include "StalledSession.h"

void KeepFramesGoing(CFrameMediaSource* pSource, CTransformTap* pTap, CSampleGrabberCallback* pGrabber)
{
    if (pSource->DeliverPending()) return;
    const CTransformTap::Counts transform = pTap->GetCounts();
    // Each frame the transform withheld cost the session one of its
    // requests: it is owed at most that many frames (or its end) unasked. A
    // session that withheld nothing is never stalled, only slow.
    if (pSource->UnaskedFrames() >= transform.withheld) return;
    const bool bEmpty = pSource->FramesSent() == transform.accepted
                        && transform.accepted == transform.handedOn + transform.withheld + transform.failed
                        && pGrabber->Delivered() >= transform.handedOn;
    // The quiet counts from the moment the pipeline emptied: a frame in the
    // transform or in the sink's callback (the host writing a 4K frame) can
    // take longer than the stall limit.
    if (!bEmpty)
        pSource->NoteBusy();
    else
        pSource->NudgeIfStalled(kStallMs);
}
