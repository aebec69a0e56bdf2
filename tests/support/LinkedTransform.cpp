#include "support/LinkedTransform.h"

ComPtr<IMFTransform> CreateLinkedTransform(CMFTCallback** ppObject)
{
    ComPtr<IMFTransform> pTransform;
    CMFTCallback::CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(pTransform.put()));
    if (ppObject) *ppObject = static_cast<CMFTCallback*>(pTransform.Get());
    return pTransform;
}
