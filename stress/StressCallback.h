#pragma once
// The application's callback object of the stress run: marks every frame it
// sees, answers by the ledger's rule and records the answer. Counts its live
// instances, so the run can tell that none was leaked.

#include "FrameLedger.h"
#include "QxFVCallback.h"
#include "util/ComPtr.h"

class StressCallback : public IQxVUserCallback, public IQxVUserCallback2
{
public:
    enum class Exposes { Callback, Callback2, Both, Neither };

    // Without a ledger every frame is kept.
    static ComPtr<StressCallback> Create(Exposes exposes, UINT16 mark, FrameLedger* pLedger);
    static LONG Live();

    // The next call sleeps this long before it answers (a slow application).
    void DelayNextCall(DWORD dwMs) { InterlockedExchange(&m_lDelayMs, static_cast<LONG>(dwMs)); }
    LONG Calls() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_cCalls), 0, 0); }
    IUnknown* Unknown() { return static_cast<IQxVUserCallback*>(this); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown) override;
    STDMETHODIMP ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

private:
    StressCallback(Exposes exposes, UINT16 mark, FrameLedger* pLedger);
    virtual ~StressCallback();
    HRESULT OnFrame(BYTE* pFrame, LONG lSize);

    volatile LONG m_cRef = 1;
    Exposes m_exposes;
    UINT16 m_mark;
    FrameLedger* m_pLedger;
    volatile LONG m_lDelayMs = 0;
    volatile LONG m_cCalls = 0;
};
