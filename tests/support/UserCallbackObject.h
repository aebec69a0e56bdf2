#pragma once
// The COM side of an application's callback object: answers IQxVUserCallback,
// IQxVUserCallback2, both or neither, counts its references, and hands every
// call on with the frame's address as a pointer.

#include "QxFVCallback.h"
#include "com/ComUnknown.h"

class UserCallbackObject : public ComUnknownOf<IQxVUserCallback, IQxVUserCallback2>
{
public:
    enum class Exposes { Callback, Callback2, Both, Neither };

    IUnknown* Unknown() { return static_cast<IQxVUserCallback*>(this); }
    IQxVUserCallback* AsCallback() { return this; }
    IQxVUserCallback2* AsCallback2() { return this; }

    STDMETHODIMP ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown) override;
    STDMETHODIMP ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

protected:
    explicit UserCallbackObject(Exposes exposes) : m_exposes(exposes) {}
    ~UserCallbackObject() override = default;

    // nInterface: 1 for IQxVUserCallback, 2 for IQxVUserCallback2; pData as received.
    virtual HRESULT OnReceive(int nInterface, BYTE* pFrame, LONGLONG pData, LONG lWidth, LONG lHeight,
                              LONG lBitCount, LONG lSize, LONG bTopDown) = 0;

private:
    bool Offers(REFIID riid) const override;

    Exposes m_exposes;
};
