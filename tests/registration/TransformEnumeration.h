#pragma once
// What Media Foundation's transform registry knows of a class.

#include <mfapi.h>
#include <mftransform.h>

// How often the class appears among the transforms of the category, with the
// input and output type as a filter when given.
UINT32 CountEnumerated(REFGUID category, REFCLSID clsid, const MFT_REGISTER_TYPE_INFO* pInputType = nullptr,
                       const MFT_REGISTER_TYPE_INFO* pOutputType = nullptr);
