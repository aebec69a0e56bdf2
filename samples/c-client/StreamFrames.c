/* A client in plain C (C90 and later): it creates the transform, binds a
   callback object written in C, and streams frames through the transform by
   ProcessInput / ProcessOutput. The callback paints the first row of every
   frame white and drops every third frame.

   Usage: sample_c_client [DLL]
     DLL given: the transform from that file's class factory (unregistered);
     none: CoCreateInstance of the registered class.

   Build it with the application header alone, for example:
     x86_64-w64-mingw32-gcc -I include StreamFrames.c -o c_client.exe
         -lmfplat -lmfuuid -lole32 -loleaut32 -luuid                        */
#include <windows.h>
#include <initguid.h>
#include <mfapi.h>
#include <mferror.h>
#include <mftransform.h>
#include <stdio.h>
#include <string.h>
#include "QxFVCallback.h"

#define FRAME_WIDTH 64
#define FRAME_HEIGHT 48
#define FRAME_BYTES (FRAME_WIDTH * FRAME_HEIGHT * 4)
#define FRAME_COUNT 9
#define DROP_EVERY 3
#define FRAME_DURATION 333333 /* 1/30 s in 100 ns units */

/* 1. The callback object: IQxVUserCallback2 (the frame's address in 64 bits,
   right in 32- and 64-bit processes alike) on a vtable of its own. */
typedef struct FrameCallback
{
    IQxVUserCallback2 iface; /* first: the interface pointer is the object's */
    LONG refs;
    LONG calls;
} FrameCallback;

static HRESULT STDMETHODCALLTYPE Callback_QueryInterface(IQxVUserCallback2* This, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_IQxVUserCallback2))
    {
        *ppv = This;
        This->lpVtbl->AddRef(This);
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE Callback_AddRef(IQxVUserCallback2* This)
{
    return (ULONG)InterlockedIncrement(&((FrameCallback*)This)->refs);
}

/* The object lives on main's stack: the last Release frees nothing. */
static ULONG STDMETHODCALLTYPE Callback_Release(IQxVUserCallback2* This)
{
    return (ULONG)InterlockedDecrement(&((FrameCallback*)This)->refs);
}

/* Answers with the frame's fate, never S_FALSE: S_FALSE is 1, which is
   VDCALBK_ERR_DROP. */
static HRESULT STDMETHODCALLTYPE Callback_ReceiveProc(IQxVUserCallback2* This, hyper pData, LONG lWidth,
                                                      LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown)
{
    FrameCallback* pSelf = (FrameCallback*)This;
    BYTE* pFrame = (BYTE*)(INT_PTR)pData;
    LONG frame = ++pSelf->calls;
    (void)lHeight;
    (void)lSize;
    (void)bTopDown;
    if (frame % DROP_EVERY == 0)
    {
        printf("frame %ld: dropped by the callback\n", (long)frame);
        return VDCALBK_ERR_DROP;
    }
    memset(pFrame, 0xFF, (size_t)(lWidth * lBitCount / 8));
    printf("frame %ld: first row painted white\n", (long)frame);
    return VDCALBK_ERR_OK;
}

static IQxVUserCallback2Vtbl g_callbackVtbl = {
    Callback_QueryInterface, Callback_AddRef, Callback_Release, Callback_ReceiveProc
};

/* 2. The transform: from a DLL file's class factory, or from COM. */
static HRESULT CreateTransform(const char* pszDll, IMFTransform** ppTransform)
{
    typedef HRESULT(STDAPICALLTYPE * GetClassObjectFn)(REFCLSID, REFIID, void**);
    HMODULE hDll;
    GetClassObjectFn pfnGetClassObject;
    IClassFactory* pFactory = NULL;
    HRESULT hr;
    if (!pszDll)
        return CoCreateInstance(&CLSID_QxFVCallback, NULL, CLSCTX_INPROC_SERVER, &IID_IMFTransform,
                                (void**)ppTransform);
    hDll = LoadLibraryA(pszDll); /* stays loaded until the process ends */
    if (!hDll) return HRESULT_FROM_WIN32(GetLastError());
    pfnGetClassObject = (GetClassObjectFn)(void (*)(void))GetProcAddress(hDll, "DllGetClassObject");
    if (!pfnGetClassObject) return HRESULT_FROM_WIN32(GetLastError());
    hr = pfnGetClassObject(&CLSID_QxFVCallback, &IID_IClassFactory, (void**)&pFactory);
    if (FAILED(hr)) return hr;
    hr = pFactory->lpVtbl->CreateInstance(pFactory, NULL, &IID_IMFTransform, (void**)ppTransform);
    pFactory->lpVtbl->Release(pFactory);
    return hr;
}

/* RGB32, FRAME_WIDTH x FRAME_HEIGHT, rows bottom-up (no stride given). */
static HRESULT SetTypes(IMFTransform* pTransform)
{
    IMFMediaType* pType = NULL;
    HRESULT hr = MFCreateMediaType(&pType);
    if (FAILED(hr)) return hr;
    hr = pType->lpVtbl->SetGUID(pType, &MF_MT_MAJOR_TYPE, &MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = pType->lpVtbl->SetGUID(pType, &MF_MT_SUBTYPE, &MFVideoFormat_RGB32);
    /* MF_MT_FRAME_SIZE packs the width into the high 32 bits. */
    if (SUCCEEDED(hr))
        hr = pType->lpVtbl->SetUINT64(pType, &MF_MT_FRAME_SIZE,
                                      ((UINT64)FRAME_WIDTH << 16 << 16) | (UINT64)FRAME_HEIGHT);
    if (SUCCEEDED(hr)) hr = pTransform->lpVtbl->SetInputType(pTransform, 0, pType, 0);
    if (SUCCEEDED(hr)) hr = pTransform->lpVtbl->SetOutputType(pTransform, 0, pType, 0);
    pType->lpVtbl->Release(pType);
    return hr;
}

static HRESULT MakeSample(BYTE fill, IMFSample** ppSample)
{
    IMFMediaBuffer* pBuffer = NULL;
    BYTE* pBytes = NULL;
    HRESULT hr = MFCreateMemoryBuffer(FRAME_BYTES, &pBuffer);
    if (FAILED(hr)) return hr;
    hr = pBuffer->lpVtbl->Lock(pBuffer, &pBytes, NULL, NULL);
    if (SUCCEEDED(hr))
    {
        memset(pBytes, fill, FRAME_BYTES);
        pBuffer->lpVtbl->Unlock(pBuffer);
        hr = pBuffer->lpVtbl->SetCurrentLength(pBuffer, FRAME_BYTES);
    }
    if (SUCCEEDED(hr)) hr = MFCreateSample(ppSample);
    if (SUCCEEDED(hr)) hr = (*ppSample)->lpVtbl->AddBuffer(*ppSample, pBuffer);
    pBuffer->lpVtbl->Release(pBuffer);
    return hr;
}

static BOOL FirstPixelIsWhite(IMFSample* pSample)
{
    IMFMediaBuffer* pBuffer = NULL;
    BYTE* pBytes = NULL;
    BOOL bWhite = FALSE;
    if (FAILED(pSample->lpVtbl->GetBufferByIndex(pSample, 0, &pBuffer))) return FALSE;
    if (SUCCEEDED(pBuffer->lpVtbl->Lock(pBuffer, &pBytes, NULL, NULL)))
    {
        bWhite = pBytes[0] == 0xFF && pBytes[1] == 0xFF && pBytes[2] == 0xFF;
        pBuffer->lpVtbl->Unlock(pBuffer);
    }
    pBuffer->lpVtbl->Release(pBuffer);
    return bWhite;
}

/* 3. One frame in, and what comes out: S_OK (a frame) or
   MF_E_TRANSFORM_NEED_MORE_INPUT (the callback dropped it). */
static HRESULT PushFrame(IMFTransform* pTransform, int index, UINT32* pOut, UINT32* pPainted)
{
    IMFSample* pInput = NULL;
    IMFSample* pOutput = NULL;
    MFT_OUTPUT_DATA_BUFFER buffer;
    DWORD status = 0;
    HRESULT hr = MakeSample(0x40, &pInput);
    if (SUCCEEDED(hr)) hr = pInput->lpVtbl->SetSampleTime(pInput, (LONGLONG)index * FRAME_DURATION);
    if (SUCCEEDED(hr)) hr = pInput->lpVtbl->SetSampleDuration(pInput, FRAME_DURATION);
    if (SUCCEEDED(hr)) hr = pTransform->lpVtbl->ProcessInput(pTransform, 0, pInput, 0);
    if (SUCCEEDED(hr)) hr = MakeSample(0, &pOutput);
    if (SUCCEEDED(hr))
    {
        memset(&buffer, 0, sizeof(buffer));
        buffer.pSample = pOutput;
        hr = pTransform->lpVtbl->ProcessOutput(pTransform, 0, 1, &buffer, &status);
        if (buffer.pEvents) buffer.pEvents->lpVtbl->Release(buffer.pEvents);
        if (hr == S_OK)
        {
            ++*pOut;
            if (FirstPixelIsWhite(pOutput)) ++*pPainted;
        }
        else if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT)
            hr = S_OK;
    }
    if (pOutput) pOutput->lpVtbl->Release(pOutput);
    if (pInput) pInput->lpVtbl->Release(pInput);
    return hr;
}

/* 4. Bind, stream, unbind: the callback runs on this thread, which binds it. */
static HRESULT Stream(IMFTransform* pTransform, FrameCallback* pCallback, UINT32* pOut, UINT32* pPainted)
{
    IQxFVCallback* pControl = NULL;
    int i;
    HRESULT hr = SetTypes(pTransform);
    if (SUCCEEDED(hr)) hr = pTransform->lpVtbl->QueryInterface(pTransform, &IID_IQxFVCallback, (void**)&pControl);
    if (FAILED(hr)) return hr;
    hr = pControl->lpVtbl->put_ReceiveProcObj(pControl, (IUnknown*)&pCallback->iface);
    for (i = 0; SUCCEEDED(hr) && i < FRAME_COUNT; ++i) hr = PushFrame(pTransform, i, pOut, pPainted);
    pControl->lpVtbl->put_ReceiveProcObj(pControl, NULL);
    pControl->lpVtbl->Release(pControl);
    return hr;
}

int main(int argc, char** argv)
{
    const char* pszDll = argc > 1 ? argv[1] : NULL;
    FrameCallback callback;
    IMFTransform* pTransform = NULL;
    UINT32 out = 0, painted = 0;
    HRESULT hr;
    callback.iface.lpVtbl = &g_callbackVtbl;
    callback.refs = 1;
    callback.calls = 0;

    hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (FAILED(hr)) return 1;
    hr = MFStartup(MF_VERSION, MFSTARTUP_LITE);
    if (SUCCEEDED(hr))
    {
        printf("c-client: transform from %s\n", pszDll ? pszDll : "the registration");
        hr = CreateTransform(pszDll, &pTransform);
        if (SUCCEEDED(hr)) hr = Stream(pTransform, &callback, &out, &painted);
        if (pTransform) pTransform->lpVtbl->Release(pTransform);
        MFShutdown();
    }
    CoUninitialize();
    if (FAILED(hr))
    {
        printf("c-client: failed (0x%08lX)\n", (unsigned long)hr);
        return 1;
    }
    printf("c-client: %d frames in, %lu out, %lu painted; callback references left: %ld\n", FRAME_COUNT,
           (unsigned long)out, (unsigned long)painted, (long)(callback.refs - 1));
    return out == FRAME_COUNT - FRAME_COUNT / DROP_EVERY && painted == out && callback.refs == 1 ? 0 : 1;
}
