// Plays a video file through the transform: the platform's source resolver
// opens the file (and decodes it), the topology loader adds the converter to
// RGB in front of the transform, a callback draws a time code into every
// frame, and the platform's sample grabber sink receives the result.
//
//   sample_file_overlay.exe FILE     (next to QxFVCallback.dll)
//
// The callback gets the frame in the RGB format the loader chose for the
// transform's input: under Wine 10 that is RGB24 (the converter's first RGB
// output type that the transform accepts), whatever the sink asks for; the
// loader converts again behind the transform when the sink wants another.
#include <initguid.h>
#include "QxFVCallback.h"

#include <windows.h>
#include <cguid.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{
// 1. The callback: draws the time code (hh:mm:ss:ff at 30 frames per second)
//    white on black at the top left, and keeps the frame.
class TimeCodeCallback : public IQxVUserCallback2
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

    STDMETHODIMP ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override
    {
        BYTE* pixels = reinterpret_cast<BYTE*>(static_cast<uintptr_t>(pData));
        const LONG cbPixel = lBitCount / 8, stride = ((lBitCount * lWidth + 31) >> 3) & ~3;
        m_bitCount = lBitCount;
        const LONG f = m_frames++;
        std::snprintf(m_text, sizeof m_text, "%02ld:%02ld:%02ld:%02ld", f / 108000, f / 1800 % 60, f / 30 % 60, f % 30);
        if (cbPixel < 3 || lWidth < kTextWidth || lHeight < kTextHeight || stride * lHeight > lSize)
            return VDCALBK_ERR_OK;
        for (LONG y = 0; y < kTextHeight; ++y)
        {
            BYTE* row = pixels + (bTopDown ? y : lHeight - 1 - y) * stride;   // rows are bottom-up unless bTopDown
            for (LONG x = 0; x < kTextWidth; ++x)
                std::memset(row + x * cbPixel, Lit(x, y) ? 0xFF : 0x00, cbPixel);
        }
        ++m_drawn;
        return VDCALBK_ERR_OK;
    }

    static const LONG kScale = 2, kTextWidth = 11 * 4 * kScale + 2 * kScale, kTextHeight = 7 * kScale;
    LONG m_cRef = 1, m_frames = 0, m_drawn = 0, m_bitCount = 0;
    char m_text[16] = "";

private:
    // A 3x5 font of digits and the colon, one row of three bits per entry.
    bool Lit(LONG x, LONG y) const
    {
        static const BYTE kGlyphs[11][5] = {
            { 7, 5, 5, 5, 7 }, { 2, 6, 2, 2, 7 }, { 7, 1, 7, 4, 7 }, { 7, 1, 7, 1, 7 }, { 5, 5, 7, 1, 1 },
            { 7, 4, 7, 1, 7 }, { 7, 4, 7, 5, 7 }, { 7, 1, 1, 1, 1 }, { 7, 5, 7, 5, 7 }, { 7, 5, 7, 1, 7 },
            { 0, 2, 0, 2, 0 },
        };
        const LONG gx = x / kScale - 1, gy = y / kScale - 1, cell = gx / 4, column = gx % 4;
        if (gx < 0 || gy < 0 || gy >= 5 || cell >= 11 || column == 3) return false;
        const char c = m_text[cell];
        const int glyph = c == ':' ? 10 : c - '0';
        return (kGlyphs[glyph][gy] >> (2 - column)) & 1;
    }
};

// 2. The sample grabber's callback: counts the frames that reach the sink,
//    and those whose top left corner shows white (the time code).
class SinkCounter : public IMFSampleGrabberSinkCallback
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = (riid == IID_IUnknown || riid == IID_IMFClockStateSink || riid == IID_IMFSampleGrabberSinkCallback)
                   ? static_cast<IMFSampleGrabberSinkCallback*>(this) : nullptr;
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
    // The sink asks for RGB32 bottom-up: the top rows are at the end of the buffer.
    STDMETHODIMP OnProcessSample(REFGUID, DWORD, LONGLONG, LONGLONG, const BYTE* pData, DWORD cbData) override
    {
        ++m_frames;
        const DWORD cbTopRows = m_width * 4 * TimeCodeCallback::kTextHeight;
        for (DWORD i = cbData >= cbTopRows ? cbData - cbTopRows : 0; i + 4 <= cbData; i += 4)
            if (pData[i] == 0xFF && pData[i + 1] == 0xFF && pData[i + 2] == 0xFF) return ++m_marked, S_OK;
        return S_OK;
    }
    LONG m_cRef = 1, m_frames = 0, m_marked = 0;
    UINT32 m_width = 0;
};

// MF_TOPOLOGY_ENUMERATE_SOURCE_TYPES, which the MinGW headers lack.
const GUID kTopologyEnumerateSourceTypes = { 0x6248c36d, 0x5d0b, 0x4f40, { 0xa0, 0xbb, 0xb0, 0xb3, 0x05, 0xf7, 0x76, 0x98 } };

// 3. The file: the source resolver picks the media source for the container.
HRESULT OpenFile(const char* pszPath, IMFMediaSource** ppSource)
{
    WCHAR path[MAX_PATH], full[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, pszPath, -1, path, MAX_PATH) || !GetFullPathNameW(path, MAX_PATH, full, nullptr))
        return HRESULT_FROM_WIN32(GetLastError());
    IMFSourceResolver* pResolver = nullptr;
    IUnknown* pObject = nullptr;
    MF_OBJECT_TYPE type = MF_OBJECT_INVALID;
    HRESULT hr = MFCreateSourceResolver(&pResolver);
    if (SUCCEEDED(hr)) hr = pResolver->CreateObjectFromURL(full, MF_RESOLUTION_MEDIASOURCE, nullptr, &type, &pObject);
    if (SUCCEEDED(hr)) hr = pObject->QueryInterface(IID_IMFMediaSource, reinterpret_cast<void**>(ppSource));
    for (IUnknown* p : std::initializer_list<IUnknown*>{ pObject, pResolver })
        if (p) p->Release();
    return hr;
}

// 4. The pipeline: the file's first stream -> the transform -> the sink,
//    resolved (converters added) and run by the Media Session to the end.
HRESULT Play(IMFMediaSource* pSource, IMFTransform* pTransform, IMFActivate* pSink)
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
    PropVariantInit(&start);
    if (SUCCEEDED(hr)) hr = pSession->Start(&GUID_NULL, &start);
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

// The transform through the class factory of the DLL next to the program.
HRESULT CreateTransform(IMFTransform** ppTransform)
{
    HMODULE hDll = LoadLibraryA("QxFVCallback.dll");
    auto pfnGetClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(hDll ? GetProcAddress(hDll, "DllGetClassObject") : nullptr));
    if (!pfnGetClassObject) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    IClassFactory* pFactory = nullptr;
    HRESULT hr = pfnGetClassObject(CLSID_QxFVCallback, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
    if (SUCCEEDED(hr)) hr = pFactory->CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(ppTransform));
    if (pFactory) pFactory->Release();
    return hr;
}
}

int main(int argc, char** argv)
{
    if (argc != 2) return std::printf("usage: sample_file_overlay FILE\n"), 2;
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) hr = MFStartup(MF_VERSION);
    if (FAILED(hr)) return std::printf("file-overlay: COM or Media Foundation failed: 0x%08lX\n", hr), 1;

    // The platform may let go of these on its own threads after the session
    // is shut down, even after main returns: they live as long as the process.
    static TimeCodeCallback callback;
    static SinkCounter counter;
    IMFMediaSource* pSource = nullptr;
    IMFTransform* pTransform = nullptr;
    IQxFVCallback* pControl = nullptr;
    IMFMediaType* pSinkType = nullptr;
    IMFActivate* pSink = nullptr;
    hr = OpenFile(argv[1], &pSource);
    if (SUCCEEDED(hr)) hr = CreateTransform(&pTransform);
    // 5. Binding: the callback runs on the session's streaming thread.
    if (SUCCEEDED(hr)) hr = pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(&pControl));
    if (SUCCEEDED(hr)) hr = pControl->put_CallInSameThread(VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = pControl->put_ReceiveProcObj(&callback);
    // The sink asks for RGB32 at the file's size; the loader converts to it.
    UINT32 width = 0, height = 0;
    IMFPresentationDescriptor* pPresentation = nullptr;
    if (SUCCEEDED(hr)) hr = pSource->CreatePresentationDescriptor(&pPresentation);
    if (SUCCEEDED(hr))
    {
        IMFStreamDescriptor* pStream = nullptr;
        IMFMediaTypeHandler* pHandler = nullptr;
        IMFMediaType* pType = nullptr;
        BOOL bSelected = FALSE;
        hr = pPresentation->GetStreamDescriptorByIndex(0, &bSelected, &pStream);
        if (SUCCEEDED(hr)) hr = pStream->GetMediaTypeHandler(&pHandler);
        if (SUCCEEDED(hr)) hr = pHandler->GetCurrentMediaType(&pType);
        if (SUCCEEDED(hr)) hr = MFGetAttributeSize(pType, MF_MT_FRAME_SIZE, &width, &height);
        for (IUnknown* p : std::initializer_list<IUnknown*>{ pType, pHandler, pStream, pPresentation })
            if (p) p->Release();
    }
    counter.m_width = width;
    if (SUCCEEDED(hr)) hr = MFCreateMediaType(&pSinkType);
    if (SUCCEEDED(hr)) hr = pSinkType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = pSinkType->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    if (SUCCEEDED(hr)) hr = MFSetAttributeSize(pSinkType, MF_MT_FRAME_SIZE, width, height);
    if (SUCCEEDED(hr)) hr = MFCreateSampleGrabberSinkActivate(pSinkType, &counter, &pSink);
    // As fast as the frames come, not at the presentation clock's pace.
    if (SUCCEEDED(hr)) hr = pSink->SetUINT32(MF_SAMPLEGRABBERSINK_IGNORE_CLOCK, TRUE);
    if (SUCCEEDED(hr)) hr = Play(pSource, pTransform, pSink);

    // 6. Unbinding before release.
    if (pControl) pControl->ResetToDefaults();
    if (SUCCEEDED(hr))
        std::printf("file-overlay: %ux%u, %ld frames through the transform as %ld-bit RGB, time code drawn into %ld "
                    "(last %s), %ld reached the sink, %ld showing it\n",
                    width, height, callback.m_frames, callback.m_bitCount, callback.m_drawn, callback.m_text,
                    counter.m_frames, counter.m_marked);
    else
        std::printf("file-overlay: failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    for (IUnknown* p : std::initializer_list<IUnknown*>{ pSink, pSinkType, pControl, pTransform, pSource })
        if (p) p->Release();
    MFShutdown();
    CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}
