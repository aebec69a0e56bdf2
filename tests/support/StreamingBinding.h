#pragma once
// A callback object bound as a session's host binds it: through the
// transform's attribute store, called on the streaming thread
// (CallInSameThread 0).

#include <mftransform.h>

HRESULT BindForStreaming(IMFTransform* pTransform, IUnknown* pCallback);

// The store lets go of the bound object (it holds a reference to it).
HRESULT UnbindFromTransform(IMFTransform* pTransform);
