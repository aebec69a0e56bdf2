#pragma once
// The transform made from the component's code that the test program links,
// not from the shipped DLL: its trace flag word is the program's own, and a
// test may reach the object behind the interface.

#include "transform/CMFTCallback.h"
#include "util/ComPtr.h"

// Null when it could not be made; *ppObject, when asked for, is the object.
ComPtr<IMFTransform> CreateLinkedTransform(CMFTCallback** ppObject = nullptr);
