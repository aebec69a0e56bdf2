#pragma once
// The pixels of a stress frame: every 32-bit word follows from the frame's
// number and its place, the number itself sits in word 2, and a callback
// that saw the frame writes its mark over words 0 and 1. Any torn, mixed or
// shifted frame fails the check.

#include <windows.h>

namespace FramePattern
{
enum class Content
{
    Zeros,     // the last-frame buffer before any frame was kept
    Unmarked,  // the frame as the host made it
    Marked,    // the frame as a callback left it
    Corrupt,
};

struct Reading
{
    Content content = Content::Corrupt;
    UINT32 number = 0;
    UINT32 mark = 0;
};

// Frame numbers start at 1.
void Fill(BYTE* pFrame, DWORD cb, UINT32 number);
void Mark(BYTE* pFrame, DWORD cb, UINT16 mark);
UINT32 Number(const BYTE* pFrame, DWORD cb);
Reading Read(const BYTE* pFrame, DWORD cb);
}
