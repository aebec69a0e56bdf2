#pragma once
// Told by the settings store (MyAttributes) that values have changed, once the
// store's lock is no longer held by anybody. Runs on the releasing thread,
// outside the store lock; the store ignores the result.

#include <windows.h>

class MyAttributesCallback
{
public:
    virtual HRESULT OnAttributesChanged() = 0;

protected:
    // Not deleted through this interface: the store does not own its callback.
    ~MyAttributesCallback() = default;
};
