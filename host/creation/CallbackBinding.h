#pragma once
// Binds and removes the application's callback object through the
// transform's attribute store, as a host does without the automation
// interface; and lets the transform provide its own output samples.

#include <windows.h>
#include <mftransform.h>

// On the calling thread, which then owns the callback's dispatcher.
HRESULT BindCallback(IMFTransform* pTransform, IUnknown* pCallback, bool bCallInSameThread);
HRESULT UnbindCallback(IMFTransform* pTransform);

// VDCALBK_ATTR_PROVIDESAMPLES 1: a ProcessOutput without an output sample
// gets one of the transform's own.
HRESULT LetTransformProvideSamples(IMFTransform* pTransform);
