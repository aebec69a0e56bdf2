// The shortest correct path from nothing to your own callback inside a Media
// Foundation pipeline: create the transform, bind a callback that draws into
// every frame, run frames through the platform's Media Session, unbind, release.
//
// Build: part of the normal build (build/bin/sample_minimal.exe); the folder
// holds all it needs (the frames come from BlueFrameSource beside this file).
// Run it next to QxFVCallback.dll; it uses the registered transform when there is one.
#include <initguid.h>
#include "QxFVCallback.h"

#include "BlueFrameSource.h"   // a media source of generated frames, beside this file

#include <windows.h>
#include <cguid.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace
{
const UINT32 kWidth = 160, kHeight = 120, kFrames = 30;
const UINT32 kStride = kWidth * 4;            // RGB32 rows are always 4-byte aligned
const LONGLONG kFrameDuration = 333333;       // 30 frames per second, in 100 ns units

// 1. The callback. The transform calls ReceiveProc once per frame with the
//    frame's pixels; here it draws a white square that moves with the frame
//    number, and keeps the frame. It runs on the streaming thread (the Media
//    Session's) because CallInSameThread is FALSE below; with TRUE it would
//    run on the thread that bound it, which must then pump messages.
class DrawingCallback : public IQxVUserCallback2
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = (riid == IID_IUnknown || riid == IID_IQxVUserCallback2) ? static_cast<IQxVUserCallback2*>(this) : nullptr;
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_cRef)); }

    // The address comes widened to 64 bits, so this form works in 32- and 64-bit processes.
    STDMETHODIMP ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override
    {
        BYTE* pixels = reinterpret_cast<BYTE*>(static_cast<uintptr_t>(pData));
        const LONG stride = ((lBitCount * lWidth + 31) >> 3) & ~3;
        if (lBitCount != 32 || lHeight < 16 || lWidth < 16 || stride * lHeight > lSize) return VDCALBK_ERR_OK;
        const LONG left = (m_frames * 4) % (lWidth - 16);
        for (LONG y = 0; y < 16; ++y)
        {
            // Rows are bottom-up unless bTopDown says otherwise.
            const LONG row = bTopDown ? y : lHeight - 1 - y;
            std::memset(pixels + row * stride + left * 4, 0xFF, 16 * 4);
        }
        ++m_frames;
        return VDCALBK_ERR_OK;   // keep the frame; VDCALBK_ERR_DROP drops it
    }

    LONG m_cRef = 1;
    LONG m_frames = 0;
};

// What reaches the end of the pipeline: the platform's sample grabber sink
// hands every frame to this object, which counts the frames that carry the square.
class SinkCounter : public IMFSampleGrabberSinkCallback
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = (riid == IID_IUnknown || riid == IID_IMFClockStateSink || riid == IID_IMFSampleGrabberSinkCallback)
                   ? static_cast<IMFSampleGrabberSinkCallback*>(this)
                   : nullptr;
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_cRef)); }

    STDMETHODIMP OnClockStart(MFTIME, LONGLONG) override { return S_OK; }
    STDMETHODIMP OnClockStop(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockPause(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockRestart(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockSetRate(MFTIME, float) override { return S_OK; }
    STDMETHODIMP OnSetPresentationClock(IMFPresentationClock*) override { return S_OK; }
    STDMETHODIMP OnShutdown() override { return S_OK; }

    STDMETHODIMP OnProcessSample(REFGUID, DWORD, LONGLONG, LONGLONG, const BYTE* pData, DWORD cbData) override
    {
        ++m_frames;
        for (DWORD i = 0; pData && i + 4 <= cbData; i += 4)
            if (pData[i] == 0xFF && pData[i + 1] == 0xFF && pData[i + 2] == 0xFF) return ++m_drawn, S_OK;
        return S_OK;
    }

    LONG m_cRef = 1;
    LONG m_frames = 0;
    LONG m_drawn = 0;
};

// 2. Creating the transform: as any host does, by its class identifier when
//    it is registered (regsvr32), else through the class factory of the DLL.
HRESULT CreateTransform(IMFTransform** ppTransform, const char** ppszRoute)
{
    *ppszRoute = "CoCreateInstance";
    HRESULT hr = CoCreateInstance(CLSID_QxFVCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IMFTransform,
                                  reinterpret_cast<void**>(ppTransform));
    if (hr != REGDB_E_CLASSNOTREG) return hr;
    *ppszRoute = "the class factory of QxFVCallback.dll";
    HMODULE hDll = LoadLibraryA("QxFVCallback.dll");   // stays loaded for the process
    auto pfnGetClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(hDll ? GetProcAddress(hDll, "DllGetClassObject") : nullptr));
    if (!pfnGetClassObject) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    IClassFactory* pFactory = nullptr;
    if (FAILED(hr = pfnGetClassObject(CLSID_QxFVCallback, IID_IClassFactory, reinterpret_cast<void**>(&pFactory))))
        return hr;
    hr = pFactory->CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(ppTransform));
    pFactory->Release();
    return hr;
}

// MF_TOPOLOGY_ENUMERATE_SOURCE_TYPES, which the MinGW headers lack.
const GUID kTopologyEnumerateSourceTypes = { 0x6248c36d, 0x5d0b, 0x4f40, { 0xa0, 0xbb, 0xb0, 0xb3, 0x05, 0xf7, 0x76, 0x98 } };

// 3. The pipeline: source node -> transform node -> sample grabber sink,
//    resolved and run by the Media Session until the stream ends.
HRESULT RunSession(IMFMediaSource* pSource, IMFTransform* pTransform, IMFActivate* pSink)
{
    IMFPresentationDescriptor* pPresentation = nullptr;
    IMFStreamDescriptor* pStream = nullptr;
    IMFTopology* pTopology = nullptr;
    IMFTopologyNode *pSourceNode = nullptr, *pTransformNode = nullptr, *pSinkNode = nullptr;
    IMFMediaSession* pSession = nullptr;
    BOOL bSelected = FALSE;
    HRESULT hr = pSource->CreatePresentationDescriptor(&pPresentation);
    if (SUCCEEDED(hr)) hr = pPresentation->GetStreamDescriptorByIndex(0, &bSelected, &pStream);
    if (SUCCEEDED(hr)) hr = MFCreateTopology(&pTopology);
    // Let the topology loader try the source's types on the transform and
    // set the transform's output type too (some loaders set it only then).
    if (SUCCEEDED(hr)) hr = pTopology->SetUINT32(kTopologyEnumerateSourceTypes, TRUE);
    if (SUCCEEDED(hr)) hr = MFCreateTopologyNode(MF_TOPOLOGY_SOURCESTREAM_NODE, &pSourceNode);
    if (SUCCEEDED(hr)) hr = pSourceNode->SetUnknown(MF_TOPONODE_SOURCE, pSource);
    if (SUCCEEDED(hr)) hr = pSourceNode->SetUnknown(MF_TOPONODE_PRESENTATION_DESCRIPTOR, pPresentation);
    if (SUCCEEDED(hr)) hr = pSourceNode->SetUnknown(MF_TOPONODE_STREAM_DESCRIPTOR, pStream);
    if (SUCCEEDED(hr)) hr = MFCreateTopologyNode(MF_TOPOLOGY_TRANSFORM_NODE, &pTransformNode);
    if (SUCCEEDED(hr)) hr = pTransformNode->SetObject(pTransform);
    if (SUCCEEDED(hr)) hr = MFCreateTopologyNode(MF_TOPOLOGY_OUTPUT_NODE, &pSinkNode);
    if (SUCCEEDED(hr)) hr = pSinkNode->SetObject(pSink);
    for (IMFTopologyNode* pNode : { pSourceNode, pTransformNode, pSinkNode })
        if (SUCCEEDED(hr)) hr = pTopology->AddNode(pNode);
    if (SUCCEEDED(hr)) hr = pSourceNode->ConnectOutput(0, pTransformNode, 0);
    if (SUCCEEDED(hr)) hr = pTransformNode->ConnectOutput(0, pSinkNode, 0);
    if (SUCCEEDED(hr)) hr = MFCreateMediaSession(nullptr, &pSession);
    if (SUCCEEDED(hr)) hr = pSession->SetTopology(0, pTopology);
    PROPVARIANT start;
    PropVariantInit(&start);   // empty: from the beginning
    if (SUCCEEDED(hr)) hr = pSession->Start(&GUID_NULL, &start);

    // The session reports through events: run until it has ended, then close it.
    for (bool bClosed = false; SUCCEEDED(hr) && !bClosed;)
    {
        IMFMediaEvent* pEvent = nullptr;
        if (FAILED(hr = pSession->GetEvent(0, &pEvent))) break;
        MediaEventType type = MEUnknown;
        HRESULT hrStatus = S_OK;
        pEvent->GetType(&type);
        pEvent->GetStatus(&hrStatus);
        pEvent->Release();
        if (FAILED(hrStatus)) hr = hrStatus;
        else if (type == MESessionEnded) hr = pSession->Close();
        else if (type == MESessionClosed) bClosed = true;
    }
    if (pSession) pSession->Shutdown();
    pSource->Shutdown();
    pSink->ShutdownObject();
    for (IUnknown* p : std::initializer_list<IUnknown*>{ pSession, pSinkNode, pTransformNode, pSourceNode, pTopology,
                                                          pStream, pPresentation })
        if (p) p->Release();
    return hr;
}
}

int main()
{
    // COM and Media Foundation, once per process.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) hr = MFStartup(MF_VERSION, MFSTARTUP_LITE);
    if (FAILED(hr)) return std::printf("minimal: COM or Media Foundation failed: 0x%08lX\n", hr), 1;

    IMFTransform* pTransform = nullptr;
    const char* pszRoute = "";
    IQxFVCallback* pControl = nullptr;
    // The platform may let go of these on its own threads after the session
    // is shut down, even after main returns: they live as long as the process.
    static DrawingCallback callback;
    static SinkCounter counter;
    IMFMediaType* pType = nullptr;
    IMFMediaSource* pSource = nullptr;
    IMFActivate* pSink = nullptr;

    hr = CreateTransform(&pTransform, &pszRoute);
    // 4. Binding: the automation interface takes the callback object. The
    //    thread that binds becomes the callback's owning thread.
    if (SUCCEEDED(hr)) hr = pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(&pControl));
    if (SUCCEEDED(hr)) hr = pControl->put_CallInSameThread(VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = pControl->put_ReceiveProcObj(&callback);

    // The stream's format: RGB32, bottom-up rows (a negative stride).
    if (SUCCEEDED(hr)) hr = MFCreateMediaType(&pType);
    if (SUCCEEDED(hr)) hr = pType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = pType->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    if (SUCCEEDED(hr)) hr = MFSetAttributeSize(pType, MF_MT_FRAME_SIZE, kWidth, kHeight);
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(pType, MF_MT_FRAME_RATE, 30, 1);
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(-static_cast<INT32>(kStride)));
    // The transform sizes its output samples by the type's sample size.
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_SAMPLE_SIZE, kStride * kHeight);
    if (SUCCEEDED(hr)) hr = CBlueFrameSource::Create(pType, kFrames, kFrameDuration, &pSource);
    if (SUCCEEDED(hr)) hr = MFCreateSampleGrabberSinkActivate(pType, &counter, &pSink);
    if (SUCCEEDED(hr)) hr = pSink->SetUINT32(MF_SAMPLEGRABBERSINK_IGNORE_CLOCK, TRUE);
    if (SUCCEEDED(hr)) hr = RunSession(pSource, pTransform, pSink);

    // 5. Unbinding before release: ResetToDefaults removes the callback
    //    object, so the transform no longer calls it.
    if (pControl) pControl->ResetToDefaults();
    if (SUCCEEDED(hr))
        std::printf("minimal: transform from %s; %u frames through the Media Session, %ld drawn by the callback on "
                    "the streaming thread, %ld reached the sink, %ld with the drawing\n",
                    pszRoute, kFrames, callback.m_frames, counter.m_frames, counter.m_drawn);
    else
        std::printf("minimal: failed: 0x%08lX\n", static_cast<unsigned long>(hr));

    // 6. Release everything taken.
    for (IUnknown* p : std::initializer_list<IUnknown*>{ pSink, pSource, pType, pControl, pTransform })
        if (p) p->Release();
    MFShutdown();
    CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}
