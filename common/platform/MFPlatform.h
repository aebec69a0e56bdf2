#pragma once
// The Media Foundation calls that need care on some platforms, gathered in one
// place. Everything else calls Media Foundation directly.

#include <windows.h>
#include <strmif.h>
#include <mfobjects.h>
#include <mferror.h>

namespace Platform
{
// MFInitAMMediaTypeFromMFMediaType, or on a Wine older than 9 (whose version
// aborts the process) the conversion below.
HRESULT InitAMMediaTypeFromMFMediaType(IMFMediaType* pType, REFGUID guidFormatType, AM_MEDIA_TYPE* pAMType);

// Converts an uncompressed RGB media type into FORMAT_VideoInfo as the platform
// documents it for GUID_NULL. The format block comes from the COM task allocator.
HRESULT ConvertRgbTypeToVideoInfo(IMFMediaType* pType, AM_MEDIA_TYPE* pAMType);

// True on Wine before version 9. Windows has no wine_get_version.
bool IsWineBefore9();

// Frees what an AM_MEDIA_TYPE holds (not the struct itself).
void FreeAMMediaType(AM_MEDIA_TYPE* pAMType);
}
