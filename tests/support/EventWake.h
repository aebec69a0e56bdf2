#pragma once
// While one lives, the wake-ups this program's copy of the component makes
// use the event, as on a system that cannot wait on an address.

#include "util/WakeSignal.h"

class EventWake
{
public:
    EventWake() { CWakeSignal::UseEventForTesting(true); }
    ~EventWake() { CWakeSignal::UseEventForTesting(false); }
    EventWake(const EventWake&) = delete;
    EventWake& operator=(const EventWake&) = delete;
};
