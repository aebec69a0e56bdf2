#pragma once
// The frame descriptions derived from a negotiated pair of video types: what
// each copy of a frame moves, and what the callback is told about a frame.

#include <windows.h>

struct InputFormat
{
    WORD wBitCount = 0;
    UINT32 cbImage = 0;  // the working buffer's size
    UINT32 cbFrame = 0;  // the DIB image that each copy moves
    UINT32 cbRow = 0;    // one of its rows; cbFrame / cbRow rows
};

struct OutputFormat
{
    UINT32 cbSample = 0;  // MF_MT_SAMPLE_SIZE
    UINT32 nWidth = 0;
    INT32 nHeight = 0;
    UINT32 nBitCount = 0;
    BOOL bTopDown = FALSE;
    UINT32 cbImage = 0;   // the DIB image of the output's width, height and bits
};
