#pragma once
// IMFSampleGrabberSinkCallback2, which the MinGW headers lack: the form of
// the grabber's callback that also receives the sample's attributes.

#include <mfidl.h>

#ifndef __IMFSampleGrabberSinkCallback2_INTERFACE_DEFINED__
#define __IMFSampleGrabberSinkCallback2_INTERFACE_DEFINED__
MIDL_INTERFACE("ca86aa50-c46e-429e-ab27-16d6ac6844cb")
IMFSampleGrabberSinkCallback2 : public IMFSampleGrabberSinkCallback
{
    virtual HRESULT STDMETHODCALLTYPE OnProcessSampleEx(REFGUID guidMajorMediaType, DWORD dwSampleFlags,
                                                        LONGLONG llSampleTime, LONGLONG llSampleDuration,
                                                        const BYTE* pSampleBuffer, DWORD dwSampleSize,
                                                        IMFAttributes* pAttributes) = 0;
};
__CRT_UUID_DECL(IMFSampleGrabberSinkCallback2, 0xca86aa50, 0xc46e, 0x429e, 0xab, 0x27, 0x16, 0xd6, 0xac, 0x68,
                0x44, 0xcb)
#endif
