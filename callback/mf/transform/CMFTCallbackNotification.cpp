// The transform's own reference for the length of a settings notification.
#include "transform/CMFTCallback.h"

MyAttributesCallback::NotificationHold CMFTCallback::AddRefForNotification()
{
    // Never from 0: a transform whose last reference went is being destroyed.
    LONG count = InterlockedCompareExchange(&m_nRefCount, 0, 0);
    while (count > 0)
    {
        const LONG seen = InterlockedCompareExchange(&m_nRefCount, count + 1, count);
        if (seen == count) return NotificationHold::Taken;
        count = seen;
    }
    return NotificationHold::Refused;
}

void CMFTCallback::ReleaseAfterNotification()
{
    Release();
}
