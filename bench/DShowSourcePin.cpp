/*
 * Connects an output pin to a downstream input pin and pushes frames into it. SetFormat has to
 * come first, because it fills the media type that Connect offers and that sizes the allocator's
 * buffer. Connect then fetches the peer's memory input and agrees on an allocator, which the
 * filter commits when it leaves the stopped state; only then can Deliver obtain a buffer.
 * Disconnect drops the allocator and the peer but keeps the format, so the pin can be connected
 * again.
 */
#include "DShowSourcePin.h"

#include "DShowSourceFilter.h"

#include <cstring>
#include <uuids.h>

DShowSourcePin::~DShowSourcePin()
{
    if (m_pAllocator) m_pAllocator->Decommit();
}

void DShowSourcePin::SetFormat(const GUID& subtype, LONG width, LONG height, WORD bitCount)
{
    const DWORD cbRow = ((static_cast<DWORD>(bitCount) * width + 31) >> 3) & ~3u;
    m_format = {};
    m_format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_format.bmiHeader.biWidth = width;
    // A positive height means bottom-up rows in a DIB.
    m_format.bmiHeader.biHeight = height;
    m_format.bmiHeader.biPlanes = 1;
    m_format.bmiHeader.biBitCount = bitCount;
    m_format.bmiHeader.biCompression = BI_RGB;
    // For 1920x1080 at 24 bits, a row of 5760 bytes times 1080 gives 6,220,800, which also becomes
    // the sample size and the allocator's buffer size.
    m_format.bmiHeader.biSizeImage = cbRow * height;

    m_mt = {};
    m_mt.majortype = MEDIATYPE_Video;
    m_mt.subtype = subtype;
    m_mt.bFixedSizeSamples = TRUE;
    m_mt.lSampleSize = m_format.bmiHeader.biSizeImage;
    m_mt.formattype = FORMAT_VideoInfo;
    m_mt.cbFormat = sizeof(m_format);
    // Points into the pin itself, not to task memory, so this type must not go to a routine that
    // frees its format block.
    m_mt.pbFormat = reinterpret_cast<BYTE*>(&m_format);
}

HRESULT DShowSourcePin::Commit(bool bCommit)
{
    // An unconnected pin has no allocator, and the filter may still change state, so this counts
    // as success.
    if (!m_pAllocator) return S_OK;
    return bCommit ? m_pAllocator->Commit() : m_pAllocator->Decommit();
}

HRESULT DShowSourcePin::Deliver(const BYTE* pFrame, DWORD cbFrame)
{
    if (!m_pAllocator || !m_pPeerInput) return VFW_E_NOT_CONNECTED;
    ComPtr<IMediaSample> pSample;
    // Waits while the single buffer is still held downstream, and fails when the allocator is not
    // committed.
    HRESULT hr = m_pAllocator->GetBuffer(pSample.put(), nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* pData = nullptr;
    if (FAILED(hr = pSample->GetPointer(&pData))) return hr;
    // Checked before the copy, since the caller chooses cbFrame independently of the connected
    // format.
    if (static_cast<DWORD>(pSample->GetSize()) < cbFrame) return VFW_E_BUFFER_OVERFLOW;
    std::memcpy(pData, pFrame, cbFrame);
    pSample->SetActualDataLength(static_cast<LONG>(cbFrame));
    // Runs the downstream work on the caller's thread, and its result becomes the result of
    // Deliver.
    return m_pPeerInput->Receive(pSample.Get());
}

STDMETHODIMP DShowSourcePin::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IPin) return E_NOINTERFACE;
    *ppv = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
}

// The pin lives inside the filter and has no count of its own; the last release through either one
// deletes both.
STDMETHODIMP_(ULONG) DShowSourcePin::AddRef() { return m_pFilter->AddRef(); }
STDMETHODIMP_(ULONG) DShowSourcePin::Release() { return m_pFilter->Release(); }

HRESULT DShowSourcePin::MakeAllocator()
{
    ComPtr<IMemAllocator> pAllocator;
    HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                  reinterpret_cast<void**>(pAllocator.put()));
    if (FAILED(hr)) return hr;
    ALLOCATOR_PROPERTIES wanted = {}, actual = {};
    wanted.cBuffers = 1;
    wanted.cbBuffer = static_cast<LONG>(m_mt.lSampleSize);
    wanted.cbAlign = 16;
    if (FAILED(hr = pAllocator->SetProperties(&wanted, &actual))) return hr;
    // FALSE tells the peer that the samples are not read-only, so it may change them in place.
    if (FAILED(hr = m_pPeerInput->NotifyAllocator(pAllocator.Get(), FALSE))) return hr;
    // Stored only after the peer has accepted it, so a failure above leaves the pin without an
    // allocator.
    m_pAllocator = std::move(pAllocator);
    return S_OK;
}

// Offers the pin's own format and ignores the suggested type. If the peer refuses, nothing has
// been stored yet; if a later step fails, both sides are disconnected again, so the pin ends up
// either fully connected or free.
STDMETHODIMP DShowSourcePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* /*pmt*/)
{
    if (!pReceivePin) return E_POINTER;
    if (m_pPeer) return VFW_E_ALREADY_CONNECTED;
    HRESULT hr = pReceivePin->ReceiveConnection(this, &m_mt);
    if (FAILED(hr)) return hr;
    // Set before the remaining steps because Disconnect does nothing without a peer, and the
    // clean-up below depends on it.
    m_pPeer = pReceivePin;
    if (SUCCEEDED(hr = pReceivePin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(m_pPeerInput.put()))))
        hr = MakeAllocator();
    if (FAILED(hr))
    {
        pReceivePin->Disconnect();
        Disconnect();
    }
    return hr;
}

STDMETHODIMP DShowSourcePin::ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) { return E_UNEXPECTED; }

STDMETHODIMP DShowSourcePin::Disconnect()
{
    if (!m_pPeer) return S_FALSE;
    // Decommitted before the reference is dropped, since the peer may still hold the allocator.
    if (m_pAllocator) m_pAllocator->Decommit();
    m_pAllocator.Reset();
    m_pPeerInput.Reset();
    m_pPeer.Reset();
    return S_OK;
}

STDMETHODIMP DShowSourcePin::ConnectedTo(IPin** ppPin)
{
    if (!ppPin) return E_POINTER;
    *ppPin = nullptr;
    if (!m_pPeer) return VFW_E_NOT_CONNECTED;
    m_pPeer.CopyTo(ppPin);
    return S_OK;
}

STDMETHODIMP DShowSourcePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt)
{
    if (!pmt) return E_POINTER;
    if (!m_pPeer) return VFW_E_NOT_CONNECTED;
    *pmt = m_mt;
    // The structure copy above brought along the pointer to the pin's own block. The caller gets
    // separate task memory instead, which it must free.
    pmt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(m_mt.cbFormat));
    if (!pmt->pbFormat) return E_OUTOFMEMORY;
    std::memcpy(pmt->pbFormat, &m_format, m_mt.cbFormat);
    return S_OK;
}

STDMETHODIMP DShowSourcePin::QueryPinInfo(PIN_INFO* pInfo)
{
    if (!pInfo) return E_POINTER;
    pInfo->pFilter = m_pFilter;
    // The caller owns this reference and has to release the filter.
    m_pFilter->AddRef();
    pInfo->dir = PINDIR_OUTPUT;
    std::memcpy(pInfo->achName, L"Out", sizeof(L"Out"));
    return S_OK;
}

STDMETHODIMP DShowSourcePin::QueryDirection(PIN_DIRECTION* pPinDir)
{
    if (!pPinDir) return E_POINTER;
    *pPinDir = PINDIR_OUTPUT;
    return S_OK;
}

STDMETHODIMP DShowSourcePin::QueryId(LPWSTR* pId)
{
    // The caller frees the string with CoTaskMemFree; sizeof counts the terminating null, so the
    // copy is complete.
    if (!pId) return E_POINTER;
    *pId = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(L"Out")));
    if (!*pId) return E_OUTOFMEMORY;
    std::memcpy(*pId, L"Out", sizeof(L"Out"));
    return S_OK;
}

STDMETHODIMP DShowSourcePin::QueryAccept(const AM_MEDIA_TYPE* pmt)
{
    if (!pmt) return E_POINTER;
    // Compares only major type and subtype, so a type with another width, height or bit count in
    // its format block is accepted as well.
    return pmt->majortype == m_mt.majortype && pmt->subtype == m_mt.subtype ? S_OK : S_FALSE;
}

STDMETHODIMP DShowSourcePin::EnumMediaTypes(IEnumMediaTypes**) { return E_NOTIMPL; }
STDMETHODIMP DShowSourcePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }
// This call and the two flush calls travel downstream and are meant for input pins, so an output
// pin refuses them.
STDMETHODIMP DShowSourcePin::EndOfStream() { return E_UNEXPECTED; }
STDMETHODIMP DShowSourcePin::BeginFlush() { return E_UNEXPECTED; }
STDMETHODIMP DShowSourcePin::EndFlush() { return E_UNEXPECTED; }
STDMETHODIMP DShowSourcePin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }
