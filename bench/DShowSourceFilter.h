#pragma once
// The benchmark's DirectShow source filter: one output pin, no clock of its
// own; frames are pushed by whoever calls Deliver, on that thread.

#include "DShowSourcePin.h"
#include "com/ComUnknown.h"

#include <dshow.h>

class DShowSourceFilter : public ComUnknown<IBaseFilter, IBaseFilter, IMediaFilter, IPersist>
{
public:
    // One reference for the caller.
    static DShowSourceFilter* Create();

    DShowSourcePin* Pin() { return &m_pin; }

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClassID) override;

    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* pState) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** ppClock) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

private:
    DShowSourceFilter() : m_pin(this) {}
    ~DShowSourceFilter() override = default;

    FILTER_STATE m_state = State_Stopped;
    IFilterGraph* m_pGraph = nullptr;  // the graph holds the filter, not the reverse
    ComPtr<IReferenceClock> m_pClock;
    DShowSourcePin m_pin;
};
