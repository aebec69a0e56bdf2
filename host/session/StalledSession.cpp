#include "StalledSession.h"

void KeepFramesGoing(CFrameMediaSource* pSource, CTransformTap* pTap, CSampleGrabberCallback* pGrabber)
{
    if (pSource->DeliverPending()) return;
    const CTransformTap::Counts transform = pTap->GetCounts();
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
