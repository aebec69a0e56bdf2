/* A C client of the application header, compiled as C90 by the docs test:
   the one file that defines the identifiers, calling through lpVtbl and
   linking with the libraries that the reference's build line names. */
#include <windows.h>
#include <initguid.h>
#include <mfapi.h>
#include <mftransform.h>
#include "QxFVCallback.h"

int main(void)
{
    IMFTransform* pTransform = NULL;
    IQxFVCallback* pAutomation = NULL;
    BSTR name = SysAllocString(L"CallInSameThread");
    HRESULT hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) hr = MFStartup(MF_VERSION, MFSTARTUP_FULL);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(&CLSID_QxFVCallback, NULL, CLSCTX_INPROC_SERVER, &IID_IMFTransform, (void**)&pTransform);
    if (SUCCEEDED(hr))
        hr = pTransform->lpVtbl->QueryInterface(pTransform, &IID_IQxFVCallback, (void**)&pAutomation);
    if (SUCCEEDED(hr)) hr = pAutomation->lpVtbl->put_CallInSameThread(pAutomation, VARIANT_FALSE);
    if (pAutomation) pAutomation->lpVtbl->Release(pAutomation);
    if (pTransform) pTransform->lpVtbl->Release(pTransform);
    SysFreeString(name);
    return SUCCEEDED(hr) && IsEqualGUID(&VDCALBK_ATTR_CALLINSAMETHREAD, &VDCALBK_ATTR_CALLINSAMETHREAD) ? 0 : 1;
}
