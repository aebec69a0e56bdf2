#pragma once
// Which video types the transform accepts, how an output type must match the
// input type, and the values that the pipeline derives from each type.

#include <windows.h>
#include <mfobjects.h>
#include <mferror.h>

// The subtypes, in the order GetInputAvailableType offers them.
extern const GUID* const g_SupportedSubtypes[4];
const DWORD kSupportedSubtypeCount = 4;

// Video with one of the supported subtypes; nothing else is examined.
HRESULT CheckSupportedType(IMFMediaType* pmt);

// S_OK when the output fits the input: same subtype, frame size, format type
// and format-block length. *pbFlip tells whether the row orders differ.
// E_FAIL when they do not fit, or the failure of a read.
HRESULT CheckTransform(IMFMediaType* pInput, IMFMediaType* pOutput, BOOL* pbFlip);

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

// Fail for a type that cannot describe frames (no frame size, no format
// description, no sample size on the output, a DIB that does not fit 32 bits).
HRESULT DeriveInputFormat(IMFMediaType* pmt, InputFormat* pFormat);
HRESULT DeriveOutputFormat(IMFMediaType* pmt, OutputFormat* pFormat);

// Whether the working buffer of the input holds everything that the callback
// stage reads and writes for the output.
bool FormatsFit(const InputFormat& input, const OutputFormat& output);
