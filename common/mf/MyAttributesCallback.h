#pragma once
// Told by the settings store (MyAttributes) that values have changed, once the
// store's lock is no longer held by anybody. Runs on the releasing thread,
// outside the store lock; a failure it returns becomes the result of the Set
// or UnlockStore that ran it (the change itself stays made).

#include <windows.h>

class MyAttributesCallback
{
public:
    virtual HRESULT OnAttributesChanged() = 0;

    // An owner with a reference count of its own stays alive for the length
    // of each notification: the store takes a reference before the call
    // (Refused: the owner is already going away, and nothing is called) and
    // gives it back after. So an owner's destruction never has to wait for a
    // notification on another thread. An owner without a count of its own
    // keeps these as they are (NotCounted): cutting its link then waits for a
    // call on another thread, and the store touches the owner no more once
    // its notification has returned, so the owner may even destroy itself
    // from inside it.
    enum class NotificationHold
    {
        Refused,
        Taken,
        NotCounted
    };
    virtual NotificationHold AddRefForNotification() { return NotificationHold::NotCounted; }
    virtual void ReleaseAfterNotification() {}

protected:
    // Not deleted through this interface: the store does not own its callback.
    ~MyAttributesCallback() = default;
};
