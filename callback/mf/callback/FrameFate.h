#pragma once
// Why a frame did not pass through the application's callback, named in the
// verbose trace: every frame that is dropped, or that goes on without the
// callback having seen it, says which of these it was.

enum class FrameFate
{
    Passed,          // the callback saw the frame and its answer let it go on
    AnsweredDrop,    // the callback answered VDCALBK_ERR_DROP
    CallbackBusy,    // a call for an earlier frame had not ended
    WaitedOut,       // the hand-off to the owning thread waited out its bound
    OwnerEnded,      // the owning thread has ended
    NotHandedOver,   // the dispatcher had no window or event, or the post failed
    NoLowMemory,     // no memory below 2 GB for the 32-bit address form: passed uncalled
    CallbackFailed,  // the callback answered a failure: the frame is lost
    CopyFailed,      // a copy of the frame failed: the frame is lost
};

// "the callback answered drop", ...; null for Passed.
const char* FrameFateText(FrameFate fate);
