#pragma once
// A 256-entry colour table of an 8-bit DIB, with a nearest-colour lookup.

#include <windows.h>

#include <array>
#include <vector>

class CDibPalette
{
public:
    // The host's fixed table: a 6x6x6 colour cube followed by 40 greys.
    CDibPalette();

    // Entries past count stay black.
    void Assign(const RGBQUAD* pEntries, UINT32 count);

    const RGBQUAD* Entries() const { return m_entries.data(); }
    static constexpr UINT32 kSize = 256;

    // Index of the entry closest to the colour (squared distance).
    BYTE Nearest(BYTE r, BYTE g, BYTE b) const;

private:
    std::array<RGBQUAD, kSize> m_entries;
    // 5 bits per channel -> index, built on first use.
    mutable std::vector<BYTE> m_lookup;
};
