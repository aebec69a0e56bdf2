/*
 * Times single video frames pushed through a small DirectShow graph. The constructor finds out
 * whether each piece can be created; Start builds and runs the graph, then starts the thread that
 * pushes frames. TimeOneFrame sets the job in the callback and wakes that thread through m_hGo;
 * the thread delivers m_input, stores result and time, and answers through m_hDone. Those two
 * events are what orders access to the shared fields, so one caller at a time may drive an object.
 * Stop takes everything down and leaves the object ready for another Start.
 */
#include "FramePathPeer.h"

#include "Benchmark.h"
#include "DShowSourceFilter.h"

#include <cstdio>
#include <new>
#include <uuids.h>

// In the platform's identifier library, but in none of its headers.
EXTERN_C const CLSID CLSID_SampleGrabber;
EXTERN_C const CLSID CLSID_NullRenderer;

namespace
{
struct PeerPiece
{
    const char* name;
    const CLSID* pClsid;
};

// BuildGraph creates the first three itself; the allocator is only probed here, because the
// samples come from it.
const PeerPiece kPieces[] = {
    { "CLSID_FilterGraph", &CLSID_FilterGraph },
    { "CLSID_SampleGrabber", &CLSID_SampleGrabber },
    { "CLSID_NullRenderer", &CLSID_NullRenderer },
    { "CLSID_MemoryAllocator", &CLSID_MemoryAllocator },
};

// On S_OK the caller owns a reference to the first pin of the wanted direction, whether or not
// that pin is already connected.
HRESULT FindPin(IBaseFilter* pFilter, PIN_DIRECTION direction, IPin** ppPin)
{
    ComPtr<IEnumPins> pEnum;
    HRESULT hr = pFilter->EnumPins(pEnum.put());
    if (FAILED(hr)) return hr;
    ComPtr<IPin> pPin;
    // The end of the list is reported as S_FALSE, a success code, so the loop has to compare with
    // S_OK.
    while (pEnum->Next(1, pPin.put(), nullptr) == S_OK)
    {
        PIN_DIRECTION pinDirection;
        if (SUCCEEDED(pPin->QueryDirection(&pinDirection)) && pinDirection == direction)
        {
            *ppPin = pPin.Detach();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}
}

// COM must be usable on the calling thread, or the creations fail and the pieces are listed as
// missing.
CFramePathPeer::CFramePathPeer()
{
    std::string missing;
    for (const PeerPiece& piece : kPieces)
    {
        ComPtr<IUnknown> pObject;
        if (FAILED(CoCreateInstance(*piece.pClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    reinterpret_cast<void**>(pObject.put()))))
            missing += std::string(missing.empty() ? "" : ", ") + piece.name;
    }
    m_bAvailable = missing.empty();
    m_description = m_bAvailable ? "DirectShow graph: own source -> CLSID_SampleGrabber -> CLSID_NullRenderer, no clock"
                                 : "not available on this platform, missing " + missing;
    // Auto-reset and unsignalled at first: one SetEvent lets one wait through, so each go yields
    // one frame and one done.
    m_hGo = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CFramePathPeer::~CFramePathPeer()
{
    // The thread waits on m_hGo, so it must have ended before the handles are closed.
    Stop();
    CloseHandle(m_hGo);
    CloseHandle(m_hDone);
}

// A false return can leave some members already set; Start then calls Stop to release them.
bool CFramePathPeer::BuildGraph(const FrameSize& size)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(m_pGraph.put()));
    if (FAILED(hr)) return false;
    if (FAILED(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(m_pGrabber.put()))))
        return false;
    if (FAILED(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(m_pRenderer.put()))))
        return false;
    m_pSource = DShowSourceFilter::Create();
    if (!m_pSource) return false;
    // The subtype is compared by address: only a pointer to MFVideoFormat_RGB24 itself selects
    // RGB24, anything else RGB32.
    m_pSource->Pin()->SetFormat(size.pSubtype == &MFVideoFormat_RGB24 ? MEDIASUBTYPE_RGB24 : MEDIASUBTYPE_RGB32,
                                static_cast<LONG>(size.width), static_cast<LONG>(size.height),
                                static_cast<WORD>(size.bitCount));

    // Rows are padded to a multiple of four bytes. At 24 bits and width 5: 120 + 31 = 151, shifted
    // to 18, masked to 16, for 15 bytes of pixels.
    const DWORD cbFrame = (((size.bitCount * size.width + 31) >> 3) & ~3u) * size.height;
    m_input.assign(cbFrame, 0x5A);
    m_pCallback = new (std::nothrow) PeerGrabberCallback(cbFrame);
    if (!m_pCallback) return false;

    ComPtr<ISampleGrabber> pGrabber;
    if (FAILED(m_pGrabber->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(pGrabber.put())))) return false;
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = size.pSubtype == &MFVideoFormat_RGB24 ? MEDIASUBTYPE_RGB24 : MEDIASUBTYPE_RGB32;
    if (FAILED(pGrabber->SetMediaType(&mt))) return false;
    pGrabber->SetBufferSamples(FALSE);
    pGrabber->SetOneShot(FALSE);
    // The 0 selects SampleCB, which gets the sample itself, so the repeat job can write into it.
    if (FAILED(pGrabber->SetCallback(m_pCallback, 0))) return false;

    if (FAILED(m_pGraph->AddFilter(m_pSource, L"source"))) return false;
    if (FAILED(m_pGraph->AddFilter(m_pGrabber.Get(), L"grabber"))) return false;
    if (FAILED(m_pGraph->AddFilter(m_pRenderer.Get(), L"renderer"))) return false;

    ComPtr<IPin> pGrabberIn, pGrabberOut, pRendererIn;
    if (FAILED(FindPin(m_pGrabber.Get(), PINDIR_INPUT, pGrabberIn.put()))) return false;
    if (FAILED(FindPin(m_pGrabber.Get(), PINDIR_OUTPUT, pGrabberOut.put()))) return false;
    if (FAILED(FindPin(m_pRenderer.Get(), PINDIR_INPUT, pRendererIn.put()))) return false;
    // ConnectDirect puts no converter between the pins, so a format mismatch fails here and does
    // not add hidden work to the timing.
    if (FAILED(hr = m_pGraph->ConnectDirect(m_pSource->Pin(), pGrabberIn.Get(), nullptr)))
    {
        std::printf("  peer: source to grabber failed 0x%08lx\n", static_cast<unsigned long>(hr));
        return false;
    }
    // The grabber passes on the type its input was connected with.
    AM_MEDIA_TYPE connected = {};
    // The format block is a copy owned by this method, so it is freed after the second connection
    // and before that result is tested.
    if (FAILED(m_pSource->Pin()->ConnectionMediaType(&connected))) return false;
    hr = m_pGraph->ConnectDirect(pGrabberOut.Get(), pRendererIn.Get(), &connected);
    CoTaskMemFree(connected.pbFormat);
    if (FAILED(hr))
    {
        std::printf("  peer: grabber to renderer failed 0x%08lx\n", static_cast<unsigned long>(hr));
        return false;
    }

    // No clock: the renderer passes every sample on at once.
    ComPtr<IMediaFilter> pGraphFilter;
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(pGraphFilter.put()))))
        pGraphFilter->SetSyncSource(nullptr);
    if (FAILED(m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(m_pControl.put())))) return false;
    if (FAILED(hr = m_pControl->Run()))
    {
        std::printf("  peer: run failed 0x%08lx\n", static_cast<unsigned long>(hr));
        return false;
    }
    OAFilterState state;
    // Run may return before the filters have changed state; this waits up to two seconds for them.
    m_pControl->GetState(2000, &state);
    return true;
}

bool CFramePathPeer::Start(const FrameSize& size)
{
    if (!m_bAvailable) return false;
    if (!BuildGraph(size))
    {
        Stop();
        return false;
    }
    // Stop leaves the flag TRUE, so it is cleared before a new thread can read it.
    InterlockedExchange(&m_bQuit, FALSE);
    m_hThread = CreateThread(nullptr, 0, &SourceThread, this, 0, nullptr);
    return m_hThread != nullptr;
}

// Can be called repeatedly or after a partial build, as each step copes with what is not there.
void CFramePathPeer::Stop()
{
    if (m_hThread)
    {
        // The flag goes up before the event, so the woken thread sees it and leaves without
        // delivering a frame. It must be gone before the source is released.
        InterlockedExchange(&m_bQuit, TRUE);
        SetEvent(m_hGo);
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_pControl) m_pControl->Stop();
    m_pControl.Reset();
    m_pGraph.Reset();
    m_pGrabber.Reset();
    m_pRenderer.Reset();
    if (m_pSource) m_pSource->Release();
    m_pSource = nullptr;
    if (m_pCallback) m_pCallback->Release();
    m_pCallback = nullptr;
}

// The job is not checked here, so a caller must turn away the -1 of JobFor. For RepeatEverySecond,
// an even nFrame fills the kept copy that the next odd one puts back.
bool CFramePathPeer::TimeOneFrame(int job, int nFrame, double* pMicroseconds)
{
    if (!m_hThread) return false;
    m_pCallback->SetFrame(static_cast<PeerGrabberCallback::Job>(job), nFrame);
    SetEvent(m_hGo);
    WaitForSingleObject(m_hDone, INFINITE);
    *pMicroseconds = m_tFrame;
    return SUCCEEDED(m_hrFrame);
}

DWORD WINAPI CFramePathPeer::SourceThread(void* pContext)
{
    auto* pThis = static_cast<CFramePathPeer*>(pContext);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (;;)
    {
        WaitForSingleObject(pThis->m_hGo, INFINITE);
        // Exchanging FALSE for FALSE changes nothing; it is an atomic read of the flag.
        if (InterlockedCompareExchange(&pThis->m_bQuit, FALSE, FALSE)) break;
        // The clock runs on this thread around Deliver alone, which keeps the event wake-ups out
        // of the figure.
        const double start = NowMicroseconds();
        pThis->m_hrFrame = pThis->m_pSource->Pin()->Deliver(pThis->m_input.data(),
                                                           static_cast<DWORD>(pThis->m_input.size()));
        pThis->m_tFrame = NowMicroseconds() - start;
        SetEvent(pThis->m_hDone);
    }
    CoUninitialize();
    return 0;
}

// One OK answer gives Keep, or ReadAndKeep with bRead. Two answers ending in
// VDCALBK_ERR_DELIVERLASTFRAME give RepeatEverySecond, but only without bRead.
int CFramePathPeer::JobFor(const std::vector<HRESULT>& answers, bool bRead, bool bFlip, bool bOwner)
{
    if (bFlip || bOwner || answers.empty()) return -1;
    if (answers.size() == 1 && answers[0] == VDCALBK_ERR_OK) return bRead ? PeerGrabberCallback::ReadAndKeep
                                                                           : PeerGrabberCallback::Keep;
    if (!bRead && answers.size() == 2 && answers[1] == VDCALBK_ERR_DELIVERLASTFRAME)
        return PeerGrabberCallback::RepeatEverySecond;
    return -1;
}
