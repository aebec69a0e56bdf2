#pragma once
// The ways a host comes by the transform: straight from the DLL's class
// factory, from COM by class identifier, or from Media Foundation's transform
// registry by category and type, as a topology loader finds an effect. The
// last two need the DLL registered (regsvr32).

#include "CreateRoute.h"

#include <windows.h>
#include <mfidl.h>
#include <mftransform.h>

// The registered transform among the video effects that take and give the
// subtype. MF_E_TOPO_CODEC_NOT_FOUND when it is not registered for it.
HRESULT FindRegisteredTransform(REFGUID subtype, IMFActivate** ppActivate);

// CoCreate or Enum.
HRESULT CreateRegisteredTransform(CreateRoute route, REFGUID subtype, IMFTransform** ppTransform);
