#pragma once
// The application's callback object of the stress run: marks every frame it
// sees, answers by the ledger's rule and records the answer. Counts its live
// instances, so the run can tell that none was leaked.

#include "FrameLedger.h"
#include "support/UserCallbackObject.h"
#include "util/ComPtr.h"

class StressCallback : public UserCallbackObject
{
public:
    // Without a ledger every frame is kept.
    static ComPtr<StressCallback> Create(Exposes exposes, UINT16 mark, FrameLedger* pLedger);
    static LONG Live();

    // The next call waits for the event before it answers (a slow
    // application); the caller keeps the event open until that call is over.
    void HoldNextCall(HANDLE hRelease) { InterlockedExchangePointer(&m_hHold, hRelease); }

private:
    StressCallback(Exposes exposes, UINT16 mark, FrameLedger* pLedger);
    ~StressCallback() override;
    HRESULT OnReceive(int nInterface, BYTE* pFrame, LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount,
                      LONG lSize, LONG bTopDown) override;

    UINT16 m_mark;
    FrameLedger* m_pLedger;
    HANDLE volatile m_hHold = nullptr;
};
