#pragma once
// The structure of a saved settings value, walked with bounds checks before
// the bytes reach MFInitAttributesFromBlob, which trusts the offsets and
// sizes it finds and reads wherever a damaged one points.
//
// The layout MFGetAttributesAsBlob writes (little-endian, no padding):
//   header, 8 bytes:  UINT32 tag 'IMFA' (the bytes 41 46 4D 49), UINT32 item count
//   items, 32 bytes each, right after the header:
//     GUID key; UINT32 type (MF_ATTRIBUTE_TYPE); 4 bytes the walk leaves alone;
//     8 bytes of value: a UINT32 (in the low 4 bytes), a UINT64 or a double
//     held inline, or for a GUID, a string or a byte array its UINT32 size
//     in bytes followed by its UINT32 offset from the start of the value
//   data: the GUIDs, strings (wide, with their terminator) and byte arrays
//     that the items point to, behind the last item.
// Objects are not saved. The value may be longer than what it holds.

#include <windows.h>

inline constexpr UINT32 SETTINGS_BLOB_TAG = 0x494D4641;  // 'IMFA'
inline constexpr DWORD SETTINGS_BLOB_HEADER_BYTES = 8;
inline constexpr DWORD SETTINGS_BLOB_ITEM_BYTES = 32;

// S_OK when every item lies inside the cb bytes: a known type, its data (for
// a GUID exactly 16 bytes) inside the value and behind the items. Otherwise
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA); E_POINTER for null bytes with a length.
HRESULT CheckSettingsBlob(const BYTE* pBytes, DWORD cb);
