/*
 * Funnels both ReceiveProc overloads into the single OnReceive of the derived class, tagging each
 * call 1 or 2 by the interface it came through, and decides from m_exposes which of those
 * interfaces Offers admits to.
 */
#include "support/UserCallbackObject.h"

bool UserCallbackObject::Offers(REFIID riid) const
{
    if (riid == IID_IQxVUserCallback) return m_exposes == Exposes::Callback || m_exposes == Exposes::Both;
    // Any riid other than IID_IQxVUserCallback is answered as if it were IQxVUserCallback2.
    return m_exposes == Exposes::Callback2 || m_exposes == Exposes::Both;
}

STDMETHODIMP UserCallbackObject::ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                             LONG bTopDown)
{
    BYTE* pFrame = reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pData));
    return OnReceive(1, pFrame, pData, lWidth, lHeight, lBitCount, lSize, bTopDown);
}

STDMETHODIMP UserCallbackObject::ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                             LONG bTopDown)
{
    BYTE* pFrame = reinterpret_cast<BYTE*>(static_cast<INT_PTR>(pData));
    return OnReceive(2, pFrame, pData, lWidth, lHeight, lBitCount, lSize, bTopDown);
}
