#include "StalledSession.h"

void KeepFramesGoing(CFrameMediaSource* pSource, CTransformTap* pTap, CSampleGrabberCallback* pGrabber)
{
    if (pSource->DeliverPending()) return;
    const CTransformTap::Counts transform = pTap->GetCounts();
    const bool bEmpty = pSource->FramesSent() == transform.accepted
                        && transform.accepted == transform.handedOn + transform.withheld + transform.failed
                        && pGrabber->Delivered() >= transform.handedOn;
    if (bEmpty) pSource->NudgeIfStalled(kStallMs);
}
