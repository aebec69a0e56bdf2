#include "support/FramePush.h"

HRESULT PushFrame(IMFTransform* pTransform, IMFSample* pInput, IMFSample* pOutput)
{
    HRESULT hr = pTransform->ProcessInput(0, pInput, 0);
    if (FAILED(hr)) return hr;
    return PullFrame(pTransform, pOutput);
}

HRESULT PullFrame(IMFTransform* pTransform, IMFSample* pOutput, DWORD* pdwBufferStatus)
{
    MFT_OUTPUT_DATA_BUFFER buffer = {};
    buffer.pSample = pOutput;
    DWORD dwStatus = 0;
    const HRESULT hr = pTransform->ProcessOutput(0, 1, &buffer, &dwStatus);
    if (pdwBufferStatus) *pdwBufferStatus = buffer.dwStatus;
    return hr;
}
