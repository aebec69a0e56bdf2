/*
 * Keeps 256 colours and maps any RGB colour to one of them through a table of 32768 precomputed
 * answers. Nearest fills that table on its first call and Assign empties it, so an answer never
 * outlives the entries it was computed from.
 */
#include "DibPalette.h"

CDibPalette::CDibPalette()
{
    UINT32 i = 0;
    // Red varies slowest, so the index is r * 36 + g * 6 + b: levels (5, 0, 0) land at 180 as pure
    // red, since 5 * 51 is 255.
    for (UINT32 r = 0; r < 6; ++r)
        for (UINT32 g = 0; g < 6; ++g)
            for (UINT32 b = 0; b < 6; ++b, ++i)
                m_entries[i] = RGBQUAD{ static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51),
                                        static_cast<BYTE>(r * 51), 0 };
    // i carries on from 216, and the greys run from 8 to 242.
    for (UINT32 k = 0; i < kSize; ++i, ++k)
    {
        BYTE v = static_cast<BYTE>(8 + k * 6);
        m_entries[i] = RGBQUAD{ v, v, v, 0 };
    }
}

void CDibPalette::Assign(const RGBQUAD* pEntries, UINT32 count)
{
    m_entries.fill(RGBQUAD{ 0, 0, 0, 0 });
    for (UINT32 i = 0; i < count && i < kSize; ++i) m_entries[i] = pEntries[i];
    m_lookup.clear();
}

BYTE CDibPalette::Nearest(BYTE r, BYTE g, BYTE b) const
{
    if (m_lookup.empty())
    {
        m_lookup.resize(32 * 32 * 32);
        for (UINT32 key = 0; key < m_lookup.size(); ++key)
        {
            int kr = static_cast<int>((key >> 10) & 31) * 255 / 31;
            int kg = static_cast<int>((key >> 5) & 31) * 255 / 31;
            int kb = static_cast<int>(key & 31) * 255 / 31;
            int best = 0;
            int bestDistance = 0x7fffffff;
            for (UINT32 i = 0; i < kSize; ++i)
            {
                int dr = kr - m_entries[i].rgbRed, dg = kg - m_entries[i].rgbGreen, db = kb - m_entries[i].rgbBlue;
                int distance = dr * dr + dg * dg + db * db;
                // Strictly less, so the lowest index wins when two entries are equally close.
                if (distance < bestDistance) { bestDistance = distance; best = static_cast<int>(i); }
            }
            m_lookup[key] = static_cast<BYTE>(best);
        }
    }
    return m_lookup[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
}
