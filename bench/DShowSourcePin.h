#pragma once
// The output pin of the benchmark's DirectShow source filter: connects with
// one fixed uncompressed RGB type, gives its peer an allocator of the
// platform's (CLSID_MemoryAllocator) and pushes samples from it.

#include <dshow.h>

#include "util/ComPtr.h"

class DShowSourceFilter;

class DShowSourcePin : public IPin
{
public:
    // The pin lives inside its filter and shares the filter's reference count.
    explicit DShowSourcePin(DShowSourceFilter* pFilter) : m_pFilter(pFilter) {}
    ~DShowSourcePin();

    // The type offered: bottom-up rows, as a DIB.
    void SetFormat(const GUID& subtype, LONG width, LONG height, WORD bitCount);

    // Commits or decommits the allocator with the filter's state.
    HRESULT Commit(bool bCommit);

    // One frame on the calling thread: a sample from the allocator, the frame
    // copied in, handed to the peer's input pin.
    HRESULT Deliver(const BYTE* pFrame, DWORD cbFrame);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IPin
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** ppPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* pId) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    HRESULT MakeAllocator();

    DShowSourceFilter* m_pFilter;
    VIDEOINFOHEADER m_format = {};
    AM_MEDIA_TYPE m_mt = {};
    ComPtr<IPin> m_pPeer;
    ComPtr<IMemInputPin> m_pPeerInput;
    ComPtr<IMemAllocator> m_pAllocator;
};
