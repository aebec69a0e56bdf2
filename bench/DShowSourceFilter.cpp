/*
 * Gives a filter graph a minimal source with a single output pin. Leaving the stopped state
 * commits the pin's allocator and stopping decommits it, so the state calls decide when frames can
 * be delivered. Pin lookup and enumeration both lead to the pin embedded in the filter, while the
 * clock and graph pointers are merely stored and handed back.
 */
#include "DShowSourceFilter.h"

#include "com/ComUnknown.h"

#include <cstring>
#include <new>

namespace
{
// Enumerates the filter's single pin.
class SinglePinEnum : public ComUnknown<IEnumPins>
{
public:
    SinglePinEnum(IPin* pPin, ULONG nPosition) : m_pPin(pPin), m_nPosition(nPosition) {}

    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override
    {
        if (!ppPins) return E_POINTER;
        ULONG fetched = 0;
        // Position 0 means the pin is still to come. Asking for two pins from there yields one and
        // S_FALSE; asking for none yields S_OK.
        if (cPins > 0 && m_nPosition == 0)
        {
            m_pPin.CopyTo(&ppPins[0]);
            fetched = 1;
            m_nPosition = 1;
        }
        if (pcFetched) *pcFetched = fetched;
        return fetched == cPins ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG cPins) override
    {
        // The position may pass the end: from 0, skipping 1 succeeds and skipping 2 gives S_FALSE.
        // Either way Next then finds nothing until Reset.
        m_nPosition += cPins;
        return m_nPosition <= 1 ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override
    {
        m_nPosition = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumPins** ppEnum) override
    {
        if (!ppEnum) return E_POINTER;
        *ppEnum = new (std::nothrow) SinglePinEnum(m_pPin.Get(), m_nPosition);
        return *ppEnum ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~SinglePinEnum() override = default;
    ComPtr<IPin> m_pPin;
    ULONG m_nPosition;
};

// {6B1D3A52-2F0E-4C7B-9A39-51C0E7B2D4A1}: the benchmark's own source, never registered.
const CLSID CLSID_BenchSource = { 0x6b1d3a52, 0x2f0e, 0x4c7b, { 0x9a, 0x39, 0x51, 0xc0, 0xe7, 0xb2, 0xd4, 0xa1 } };
}

DShowSourceFilter* DShowSourceFilter::Create()
{
    return new (std::nothrow) DShowSourceFilter();
}

STDMETHODIMP DShowSourceFilter::GetClassID(CLSID* pClassID)
{
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_BenchSource;
    return S_OK;
}

STDMETHODIMP DShowSourceFilter::Stop()
{
    // The state changes even if the decommit fails; the caller still gets that result.
    m_state = State_Stopped;
    return m_pin.Commit(false);
}

STDMETHODIMP DShowSourceFilter::Pause()
{
    // Commits only when coming from stopped, as a running filter already has its allocator
    // committed. On failure the state stays stopped.
    const HRESULT hr = m_state == State_Stopped ? m_pin.Commit(true) : S_OK;
    if (SUCCEEDED(hr)) m_state = State_Paused;
    return hr;
}

// Works straight from stopped, without a Pause first; the start time is ignored.
STDMETHODIMP DShowSourceFilter::Run(REFERENCE_TIME /*tStart*/)
{
    const HRESULT hr = m_state == State_Stopped ? m_pin.Commit(true) : S_OK;
    if (SUCCEEDED(hr)) m_state = State_Running;
    return hr;
}

// State changes finish inside their own calls, so there is nothing to wait for and the timeout
// goes unused.
STDMETHODIMP DShowSourceFilter::GetState(DWORD, FILTER_STATE* pState)
{
    if (!pState) return E_POINTER;
    *pState = m_state;
    return S_OK;
}

STDMETHODIMP DShowSourceFilter::SetSyncSource(IReferenceClock* pClock)
{
    m_pClock = pClock;
    return S_OK;
}

STDMETHODIMP DShowSourceFilter::GetSyncSource(IReferenceClock** ppClock)
{
    if (!ppClock) return E_POINTER;
    m_pClock.CopyTo(ppClock);
    return S_OK;
}

STDMETHODIMP DShowSourceFilter::EnumPins(IEnumPins** ppEnum)
{
    if (!ppEnum) return E_POINTER;
    *ppEnum = new (std::nothrow) SinglePinEnum(&m_pin, 0);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP DShowSourceFilter::FindPin(LPCWSTR Id, IPin** ppPin)
{
    if (!Id || !ppPin) return E_POINTER;
    *ppPin = nullptr;
    if (lstrcmpW(Id, L"Out") != 0) return VFW_E_NOT_FOUND;
    // The pin shares the filter's count, so this reference keeps the whole filter alive until the
    // caller releases it.
    m_pin.AddRef();
    *ppPin = &m_pin;
    return S_OK;
}

STDMETHODIMP DShowSourceFilter::QueryFilterInfo(FILTER_INFO* pInfo)
{
    if (!pInfo) return E_POINTER;
    // The literal's size includes its terminating zero: 13 wide characters, 26 bytes.
    std::memcpy(pInfo->achName, L"Bench source", sizeof(L"Bench source"));
    pInfo->pGraph = m_pGraph;
    // By the DirectShow rule the caller releases this graph reference.
    if (m_pGraph) m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP DShowSourceFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR /*pName*/)
{
    // Stored without a reference, since a counted pointer back to the graph would form a cycle. A
    // null graph on leaving clears it.
    m_pGraph = pGraph;
    return S_OK;
}

STDMETHODIMP DShowSourceFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }
