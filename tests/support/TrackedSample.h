#pragma once
// The platform's tracked sample (mfplat, Windows 8 and later; Wine 8 and 10
// have it), which tells its allocator when the last reference is let go.
// mingw-w64's headers do not declare it.

#include <mfidl.h>

MIDL_INTERFACE("245BF8E9-0755-40f7-88A5-AE0F18D55E17")
IMFTrackedSample : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetAllocator(IMFAsyncCallback* pSampleAllocator, IUnknown* pUnkState) = 0;
};
__CRT_UUID_DECL(IMFTrackedSample, 0x245bf8e9, 0x0755, 0x40f7, 0x88, 0xa5, 0xae, 0x0f, 0x18, 0xd5, 0x5e, 0x17)

extern "C" HRESULT WINAPI MFCreateTrackedSample(IMFTrackedSample** ppMFSample);
