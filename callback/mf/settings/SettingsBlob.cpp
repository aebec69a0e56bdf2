// The bounds-checked walk of a saved settings value.
#include "settings/SettingsBlob.h"

#include <mfobjects.h>

#include <cstring>

namespace
{
const HRESULT E_DAMAGED = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

UINT32 ReadUInt32(const BYTE* p)
{
    UINT32 value = 0;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// Where an item's data may lie: behind the items, inside the value. In 64
// bits, so that no offset and size can wrap around into the value.
bool DataFits(const BYTE* pItem, ULONGLONG cbItemsEnd, ULONGLONG cbValue, UINT32 cbRequired)
{
    const ULONGLONG cbData = ReadUInt32(pItem + 24);
    const ULONGLONG offset = ReadUInt32(pItem + 28);
    if (cbRequired && cbData != cbRequired) return false;
    return offset >= cbItemsEnd && offset + cbData <= cbValue;
}

bool ItemFits(const BYTE* pItem, ULONGLONG cbItemsEnd, ULONGLONG cbValue)
{
    switch (ReadUInt32(pItem + 16))
    {
    case MF_ATTRIBUTE_UINT32:
    case MF_ATTRIBUTE_UINT64:
    case MF_ATTRIBUTE_DOUBLE:
        return true;
    case MF_ATTRIBUTE_GUID:
        return DataFits(pItem, cbItemsEnd, cbValue, sizeof(GUID));
    case MF_ATTRIBUTE_STRING:
    case MF_ATTRIBUTE_BLOB:
        return DataFits(pItem, cbItemsEnd, cbValue, 0);
    default:
        // Objects are never saved; anything else is no type at all.
        return false;
    }
}
}

HRESULT CheckSettingsBlob(const BYTE* pBytes, DWORD cb)
{
    if (!pBytes && cb) return E_POINTER;
    if (cb < SETTINGS_BLOB_HEADER_BYTES) return E_DAMAGED;
    if (ReadUInt32(pBytes) != SETTINGS_BLOB_TAG) return E_DAMAGED;

    const ULONGLONG cItems = ReadUInt32(pBytes + 4);
    const ULONGLONG cbItemsEnd = SETTINGS_BLOB_HEADER_BYTES + cItems * SETTINGS_BLOB_ITEM_BYTES;
    if (cbItemsEnd > cb) return E_DAMAGED;

    for (ULONGLONG i = 0; i < cItems; ++i)
    {
        const BYTE* pItem = pBytes + SETTINGS_BLOB_HEADER_BYTES + i * SETTINGS_BLOB_ITEM_BYTES;
        if (!ItemFits(pItem, cbItemsEnd, cb)) return E_DAMAGED;
    }
    return S_OK;
}
