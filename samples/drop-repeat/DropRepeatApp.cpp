// A callback that decides about each frame and says why: it drops black
// frames (a lost signal) and replaces a frame that jumps far from the last
// kept one (a glitch) by that last frame. The host part calls the transform
// itself (ProcessInput / ProcessOutput), the other way to drive it.
//
// Build: part of the normal build (build/bin/sample_drop_repeat.exe); run it
// next to QxFVCallback.dll.
#include <initguid.h>
#include "QxFVCallback.h"

#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <mftransform.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const UINT32 kWidth = 64, kHeight = 48, kFrames = 12;
const UINT32 kStride = (kWidth * 3 + 3) & ~3u;  // RGB24 rows are padded to 4 bytes
const LONGLONG kFrameDuration = 333333;

// The callback's rules, with the numbers it gives as reasons.
const LONG kDarkest = 16;       // mean brightness below this: a black frame
const LONG kLargestJump = 100;  // mean brightness further than this from the last kept: a glitch

LONG MeanBrightness(const BYTE* pixels, LONG lWidth, LONG lHeight, LONG stride)
{
    LONGLONG sum = 0;
    for (LONG y = 0; y < lHeight; ++y)
        for (LONG x = 0; x < lWidth * 3; ++x) sum += pixels[y * stride + x];
    return static_cast<LONG>(sum / (static_cast<LONGLONG>(lWidth) * lHeight * 3));
}

// Runs on the thread that calls ProcessOutput here (CallInSameThread is FALSE).
class ReasoningCallback : public IQxVUserCallback2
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
    // A stack object of main(): the count is kept, but nothing is deleted.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_cRef)); }

    STDMETHODIMP ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG) override
    {
        const LONG frame = ++m_calls;
        const LONG stride = ((lBitCount * lWidth + 31) >> 3) & ~3;
        if (lBitCount != 24 || stride * lHeight > lSize) return VDCALBK_ERR_OK;  // not a frame these rules know
        const LONG mean = MeanBrightness(reinterpret_cast<const BYTE*>(static_cast<uintptr_t>(pData)), lWidth,
                                         lHeight, stride);
        if (mean < kDarkest)
        {
            std::printf("frame %ld: drop (mean brightness %ld < %ld: a black frame)\n", frame, mean, kDarkest);
            return VDCALBK_ERR_DROP;
        }
        if (m_lastKept >= 0 && std::labs(mean - m_lastKept) > kLargestJump)
        {
            std::printf("frame %ld: repeat the last kept frame (mean brightness %ld is %ld away from %ld: a glitch)\n",
                        frame, mean, std::labs(mean - m_lastKept), m_lastKept);
            return VDCALBK_ERR_DELIVERLASTFRAME;
        }
        std::printf("frame %ld: keep (mean brightness %ld)\n", frame, mean);
        m_lastKept = mean;
        return VDCALBK_ERR_OK;
    }

    LONG m_cRef = 1;
    LONG m_calls = 0;
    LONG m_lastKept = -1;
};

// Frame n (from 1) is an even grey that brightens; 4 and 9 are black, 7 is nearly white.
BYTE GreyOf(UINT32 frame)
{
    if (frame == 4 || frame == 9) return 0;
    if (frame == 7) return 240;
    return static_cast<BYTE>(40 + 8 * frame);
}

HRESULT MakeSample(DWORD cb, BYTE fill, IMFSample** ppSample)
{
    IMFMediaBuffer* pBuffer = nullptr;
    HRESULT hr = MFCreateMemoryBuffer(cb, &pBuffer);
    BYTE* p = nullptr;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = pBuffer->Lock(&p, nullptr, nullptr)))
    {
        std::memset(p, fill, cb);
        pBuffer->Unlock();
        hr = pBuffer->SetCurrentLength(cb);
    }
    if (SUCCEEDED(hr)) hr = MFCreateSample(ppSample);
    if (SUCCEEDED(hr)) hr = (*ppSample)->AddBuffer(pBuffer);
    if (pBuffer) pBuffer->Release();
    return hr;
}

HRESULT CreateTransform(IMFTransform** ppTransform)
{
    HRESULT hr = CoCreateInstance(CLSID_QxFVCallback, nullptr, CLSCTX_INPROC_SERVER, IID_IMFTransform,
                                  reinterpret_cast<void**>(ppTransform));
    if (hr != REGDB_E_CLASSNOTREG) return hr;
    // Not registered: the class factory of the DLL next to the program.
    HMODULE hDll = LoadLibraryA("QxFVCallback.dll");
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

// RGB24, top row first; the output type is the one the transform offers.
HRESULT Negotiate(IMFTransform* pTransform)
{
    IMFMediaType* pType = nullptr;
    HRESULT hr = MFCreateMediaType(&pType);
    if (SUCCEEDED(hr)) hr = pType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = pType->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB24);
    if (SUCCEEDED(hr)) hr = MFSetAttributeSize(pType, MF_MT_FRAME_SIZE, kWidth, kHeight);
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_DEFAULT_STRIDE, kStride);
    // The transform sizes its output samples by the type's sample size.
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_SAMPLE_SIZE, kStride * kHeight);
    if (SUCCEEDED(hr)) hr = pTransform->SetInputType(0, pType, 0);
    if (pType) pType->Release();
    pType = nullptr;
    if (SUCCEEDED(hr)) hr = pTransform->GetOutputAvailableType(0, 0, &pType);
    if (SUCCEEDED(hr)) hr = pTransform->SetOutputType(0, pType, 0);
    if (pType) pType->Release();
    return hr;
}

// One frame in, and whatever comes out; prints the output's grey and time.
HRESULT RunFrame(IMFTransform* pTransform, UINT32 frame, DWORD cbOutput, UINT32* pOut)
{
    IMFSample* pInput = nullptr;
    HRESULT hr = MakeSample(kStride * kHeight, GreyOf(frame), &pInput);
    if (SUCCEEDED(hr)) hr = pInput->SetSampleTime((frame - 1) * kFrameDuration);
    if (SUCCEEDED(hr)) hr = pTransform->ProcessInput(0, pInput, 0);
    if (pInput) pInput->Release();
    if (FAILED(hr)) return hr;

    IMFSample* pOutput = nullptr;
    if (FAILED(hr = MakeSample(cbOutput, 0, &pOutput))) return hr;
    MFT_OUTPUT_DATA_BUFFER buffer{};
    buffer.pSample = pOutput;
    DWORD status = 0;
    hr = pTransform->ProcessOutput(0, 1, &buffer, &status);
    if (buffer.pEvents) buffer.pEvents->Release();
    if (SUCCEEDED(hr))
    {
        IMFMediaBuffer* pBuffer = nullptr;
        BYTE* p = nullptr;
        LONGLONG time = 0;
        pOutput->GetSampleTime(&time);
        if (SUCCEEDED(pOutput->ConvertToContiguousBuffer(&pBuffer)) && SUCCEEDED(pBuffer->Lock(&p, nullptr, nullptr)))
        {
            std::printf("  out %u: time of frame %lld, grey %u\n", ++*pOut, time / kFrameDuration + 1, p[0]);
            pBuffer->Unlock();
        }
        if (pBuffer) pBuffer->Release();
    }
    else if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT)
        hr = S_OK;   // the frame was withheld: nothing comes out for it
    pOutput->Release();
    return hr;
}
}

int main()
{
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) hr = MFStartup(MF_VERSION, MFSTARTUP_LITE);
    if (FAILED(hr)) return 1;

    IMFTransform* pTransform = nullptr;
    IQxFVCallback* pControl = nullptr;
    ReasoningCallback callback;
    UINT32 outputs = 0;
    MFT_OUTPUT_STREAM_INFO info{};
    hr = CreateTransform(&pTransform);
    if (SUCCEEDED(hr)) hr = Negotiate(pTransform);
    if (SUCCEEDED(hr)) hr = pTransform->GetOutputStreamInfo(0, &info);
    if (SUCCEEDED(hr)) hr = pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(&pControl));
    if (SUCCEEDED(hr)) hr = pControl->put_CallInSameThread(VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = pControl->put_ReceiveProcObj(&callback);
    if (SUCCEEDED(hr)) hr = pTransform->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0);
    for (UINT32 frame = 1; SUCCEEDED(hr) && frame <= kFrames; ++frame) hr = RunFrame(pTransform, frame, info.cbSize, &outputs);
    if (SUCCEEDED(hr)) hr = pTransform->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0);

    if (pControl) pControl->ResetToDefaults();   // unbinds the callback
    if (SUCCEEDED(hr)) std::printf("drop-repeat: %u frames in, %u out\n", kFrames, outputs);
    else std::printf("drop-repeat: failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    if (pControl) pControl->Release();
    if (pTransform) pTransform->Release();
    MFShutdown();
    CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}
