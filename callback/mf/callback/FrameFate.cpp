/*
 * Maps a fate to fixed trace wording; the results are string literals, so callers must not free
 * them.
 */
#include "callback/FrameFate.h"

const char* FrameFateText(FrameFate fate)
{
    switch (fate)
    {
    case FrameFate::AnsweredDrop: return "the callback answered drop";
    case FrameFate::CallbackBusy: return "the callback was busy with an earlier frame";
    case FrameFate::WaitedOut: return "the hand-off to the owning thread waited out its 500 ms";
    case FrameFate::OwnerEnded: return "the owning thread has ended";
    case FrameFate::NotHandedOver: return "the call could not be handed to the owning thread";
    case FrameFate::NoLowMemory: return "no memory below 2 GB for the 32-bit address form";
    case FrameFate::CallbackFailed: return "the callback answered a failure";
    case FrameFate::CopyFailed: return "a copy of the frame failed";
    // Shares the null return with values outside the enumeration. Without a default label,
    // compilers can warn about an enumerator that lacks a text.
    case FrameFate::Passed: break;
    }
    return nullptr;
}
