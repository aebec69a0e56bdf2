#pragma once
// Which video types the transform accepts, how an output type must match the
// input type, and the values that the pipeline derives from each type.

#include "mf/FrameFormats.h"

#include <windows.h>
#include <mfobjects.h>
#include <mferror.h>

// The subtypes, in the order GetInputAvailableType offers them.
extern const GUID* const g_SupportedSubtypes[4];

// Video with one of the supported subtypes; nothing else is examined.
HRESULT CheckSupportedType(IMFMediaType* pmt);

// S_OK when the output fits the input: same subtype, frame size, format type
// and format-block length. *pbFlip tells whether the row orders differ.
// MF_E_INVALIDMEDIATYPE when they do not fit (the trace names what differs),
// or the failure of a read.
HRESULT CheckTransform(IMFMediaType* pInput, IMFMediaType* pOutput, BOOL* pbFlip);

// Whether the type carries MF_MT_FRAME_SIZE (a partial type does not).
bool HasFrameSize(IMFMediaType* pmt);

// Fail for a type that cannot describe frames: no frame size, a width or
// height of 0 or above 0x7FFFFFFF, no format description, a DIB that does not
// fit 32 bits, an image size above 0x7FFFFFFF. Without MF_MT_SAMPLE_SIZE both
// sides take biSizeImage, else the DIB image size.
HRESULT DeriveInputFormat(IMFMediaType* pmt, InputFormat* pFormat);
HRESULT DeriveOutputFormat(IMFMediaType* pmt, OutputFormat* pFormat);

// Whether the working buffer of the input holds everything that the copies,
// the flip and the callback stage read and write for the output.
bool FormatsFit(const InputFormat& input, const OutputFormat& output);
