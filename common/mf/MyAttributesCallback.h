#pragma once
// Told by the settings store (MyAttributes) that values have changed, once the
// store's lock is no longer held by anybody. Runs on the releasing thread,
// outside the store lock; the store ignores the result.

#include <windows.h>

class MyAttributesCallback
{
public:
    virtual HRESULT OnAttributesChanged() = 0;

    // An owner with a reference count of its own stays alive for the length
    // of each notification: the store takes a reference before the call
    // (false: the owner is already going away, and nothing is called) and
    // gives it back after. So an owner's destruction never has to wait for a
    // notification on another thread. An owner without a count of its own
    // keeps these as they are; cutting its link then waits for the call.
    virtual bool AddRefForNotification() { return true; }
    virtual void ReleaseAfterNotification() {}

protected:
    // Not deleted through this interface: the store does not own its callback.
    ~MyAttributesCallback() = default;
};
