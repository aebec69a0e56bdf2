/*
 * Fills a frame with words computed from its number and their index, stamps a callback's mark on
 * it, and sorts what comes back. Fill puts the number in word 2, where Mark and Number find it.
 * Read recomputes the other words from that number, so no reference copy is kept.
 */
#include "FramePattern.h"

#include <cstring>

namespace FramePattern
{
namespace
{
const UINT32 kMarkTag = 0xC0DE0000;
const DWORD kNumberWord = 2;

UINT32 Word(UINT32 number, DWORD index)
{
    return (number * 0x9E3779B1u) ^ (index * 0x85EBCA77u);
}

UINT32* Words(BYTE* p) { return reinterpret_cast<UINT32*>(p); }
const UINT32* Words(const BYTE* p) { return reinterpret_cast<const UINT32*>(p); }
}

void Fill(BYTE* pFrame, DWORD cb, UINT32 number)
{
    UINT32* pWords = Words(pFrame);
    const DWORD cWords = cb / 4;
    for (DWORD i = 0; i < cWords; ++i) pWords[i] = Word(number, i);
    if (cWords > kNumberWord) pWords[kNumberWord] = number;
}

void Mark(BYTE* pFrame, DWORD cb, UINT16 mark)
{
    if (cb < 12) return;
    UINT32* pWords = Words(pFrame);
    pWords[0] = kMarkTag | mark;
    // Word 1 repeats the number, so Read can tell a whole mark from a half-written one.
    pWords[1] = pWords[kNumberWord];
}

UINT32 Number(const BYTE* pFrame, DWORD cb)
{
    return cb < 12 ? 0 : Words(pFrame)[kNumberWord];
}

Reading Read(const BYTE* pFrame, DWORD cb)
{
    Reading reading;
    if (cb < 12 || cb % 4) return reading;
    const UINT32* pWords = Words(pFrame);
    const DWORD cWords = cb / 4;
    reading.number = pWords[kNumberWord];
    if (reading.number == 0)
    {
        for (DWORD i = 0; i < cWords; ++i)
            if (pWords[i]) return reading;
        reading.content = Content::Zeros;
        return reading;
    }
    // Words 3 onward are never marked, so they must match in marked and unmarked frames alike;
    // words 0 and 1 then decide which it is.
    for (DWORD i = kNumberWord + 1; i < cWords; ++i)
        if (pWords[i] != Word(reading.number, i)) return reading;
    if (pWords[0] == Word(reading.number, 0) && pWords[1] == Word(reading.number, 1))
    {
        reading.content = Content::Unmarked;
        return reading;
    }
    if ((pWords[0] & 0xFFFF0000) != kMarkTag || pWords[1] != reading.number) return reading;
    reading.content = Content::Marked;
    reading.mark = pWords[0] & 0xFFFF;
    return reading;
}
}
