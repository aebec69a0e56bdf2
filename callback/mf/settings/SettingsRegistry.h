#pragma once
// The settings store saved per user in the registry, as one REG_BINARY value
// holding Media Foundation's own serialisation of the store.

#include <mfobjects.h>

// Under HKEY_CURRENT_USER.
inline constexpr char VDCALBK_SETTINGS_KEY[] = "SOFTWARE\\Morvane Technologies, Inc.\\MF\\Transforms\\Callback";
inline constexpr char VDCALBK_SETTINGS_VALUE[] = "Attributes";

// Refills pStore from the saved value through pStore's own Set operations.
// Nothing saved (no key, no value, a value that is not REG_BINARY or cannot
// be read): S_OK, *pbLoaded false, the store untouched. Bytes whose structure
// fails the walk of SettingsBlob.h: HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
// *pbLoaded false, the store untouched. Bytes the platform refuses: the
// failure of MFInitAttributesFromBlob, *pbLoaded false. Loaded: S_OK,
// *pbLoaded true.
HRESULT LoadSettingsFromRegistry(IMFAttributes* pStore, bool* pbLoaded);

// Writes every item of pStore except objects, creating the key when needed.
// Registry failures come back as HRESULT_FROM_WIN32; serialisation failures
// as they are, and then nothing is written.
HRESULT SaveSettingsToRegistry(IMFAttributes* pStore);
