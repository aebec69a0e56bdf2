/*
 * Turns BMP bytes into a CDibImage and back, with file reading and writing wrapped around the two
 * conversions. ReadFile loads the whole file and hands it to Decode; WriteFile has Encode build
 * the whole file in memory before it opens the target. Pixel rows are copied as they lie in both
 * directions, and the sign of the header's height carries the row order. Decode checks each size
 * and offset before using it and fills the caller's image only at the end, so a refused file
 * leaves that image untouched. No state is kept between calls.
 */
#include "BmpCodec.h"

#include "mf/DibLayout.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// Fields are read and written at byte offsets from these two header starts, not through packed
// structures.
const size_t kFileHeaderBytes = 14;
const UINT32 kInfoHeaderBytes = 40;
// Largest file the host reads: a 16384 x 16384 picture at 32 bits and change.
const UINT64 kMaxFileBytes = 1100ull * 1024 * 1024;

// Built byte by byte, low byte first, so p needs no alignment; the info header starts at offset
// 14, which is not a multiple of 4.
UINT16 ReadU16(const BYTE* p) { return static_cast<UINT16>(p[0] | (p[1] << 8)); }
UINT32 ReadU32(const BYTE* p)
{
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) | (static_cast<UINT32>(p[2]) << 16)
           | (static_cast<UINT32>(p[3]) << 24);
}
void PutU16(BYTE* p, UINT32 v) { p[0] = static_cast<BYTE>(v); p[1] = static_cast<BYTE>(v >> 8); }
// Low half first: 2835 (0x0B13) is stored as 13 0B 00 00.
void PutU32(BYTE* p, UINT32 v) { PutU16(p, v); PutU16(p + 2, v >> 16); }

// Stores the reason if the caller wants one and returns the single code used for bad content, so
// that a check can refuse in one statement.
HRESULT Fail(std::string* pError, const char* pszWhy)
{
    if (pError) *pError = pszWhy;
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}

// Bit fields are accepted only when they describe the BI_RGB layout.
bool MasksAreDefault(UINT32 bitCount, UINT32 red, UINT32 green, UINT32 blue)
{
    if (bitCount == 16) return red == 0x7C00 && green == 0x03E0 && blue == 0x001F;
    if (bitCount == 32) return red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF;
    return false;
}
}

HRESULT CBmpCodec::Decode(const BYTE* pData, size_t cbData, CDibImage* pImage, std::string* pError)
{
    if (!pImage) return E_POINTER;
    // An empty file may come with no data pointer at all.
    if (!pData || cbData < kFileHeaderBytes + kInfoHeaderBytes) return Fail(pError, "file too short for a BMP header");
    if (pData[0] != 'B' || pData[1] != 'M') return Fail(pError, "not a BMP file (no 'BM' signature)");

    const UINT32 offBits = ReadU32(pData + 10);
    const BYTE* pInfo = pData + kFileHeaderBytes;
    const UINT32 cbInfo = ReadU32(pInfo);
    if (cbInfo < kInfoHeaderBytes) return Fail(pError, "unsupported BMP header (OS/2 or unknown header size)");
    // Subtracting from cbData cannot wrap, as at least 54 bytes are known to be there; adding 14
    // to a huge cbInfo could.
    if (cbInfo > cbData - kFileHeaderBytes) return Fail(pError, "truncated BMP header");

    const INT32 width = static_cast<INT32>(ReadU32(pInfo + 4));
    // A negative height marks rows stored top-down.
    const INT32 rawHeight = static_cast<INT32>(ReadU32(pInfo + 8));
    const UINT16 planes = ReadU16(pInfo + 12);
    const UINT16 bitCount = ReadU16(pInfo + 14);
    const UINT32 compression = ReadU32(pInfo + 16);
    const UINT32 clrUsed = ReadU32(pInfo + 32);

    if (planes != 1) return Fail(pError, "BMP with a plane count other than 1");
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return Fail(pError, "unsupported BMP bit depth (only 8, 16, 24 and 32 bits)");
    // INT32_MIN is refused because its negation does not fit in an INT32.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return Fail(pError, "BMP with an empty or invalid size");
    const UINT32 height = static_cast<UINT32>(rawHeight < 0 ? -rawHeight : rawHeight);
    // With both sides at most 16384, a 32-bit picture takes at most 16384 * 4 * 16384 = 2^30
    // bytes.
    if (static_cast<UINT32>(width) > CDibImage::kMaxDimension || height > CDibImage::kMaxDimension)
        return Fail(pError, "BMP too large (width or height above 16384)");

    // The colour table (and three bit masks after a 40-byte header) follow the header.
    UINT64 tableOffset = kFileHeaderBytes + static_cast<UINT64>(cbInfo);
    if (compression == BI_BITFIELDS)
    {
        // The masks sit 40 bytes into the info header in both cases: behind a 40-byte header, or
        // inside a longer one. Only the first case moves the colour table.
        const BYTE* pMasks = pInfo + kInfoHeaderBytes;
        if (cbInfo == kInfoHeaderBytes)
        {
            if (tableOffset + 12 > cbData) return Fail(pError, "truncated BMP bit masks");
            tableOffset += 12;
        }
        else if (cbInfo < kInfoHeaderBytes + 12)
            return Fail(pError, "truncated BMP bit masks");
        if (!MasksAreDefault(bitCount, ReadU32(pMasks), ReadU32(pMasks + 4), ReadU32(pMasks + 8)))
            return Fail(pError, "BMP bit fields other than 5-5-5 or 8-8-8 (only uncompressed BI_RGB layouts)");
    }
    else if (compression != BI_RGB)
        return Fail(pError, "compressed BMP (only uncompressed BI_RGB)");

    UINT32 colours = 0;
    if (bitCount == 8)
    {
        // Zero means a full table of 256 entries.
        colours = clrUsed == 0 ? 256 : clrUsed;
        if (colours > 256) return Fail(pError, "BMP colour table with more than 256 entries");
        if (tableOffset + 4ull * colours > cbData) return Fail(pError, "truncated BMP colour table");
    }
    // Pixels may start later than the table's end but not inside it: with a 40-byte header and 16
    // colours, not before 54 + 64 = 118. The upper bound also keeps cbData - offBits below from
    // wrapping.
    if (offBits < tableOffset + 4ull * colours || offBits > cbData) return Fail(pError, "BMP pixel offset out of range");

    const UINT64 cbImage = DibImageBytes(bitCount, static_cast<UINT32>(width), height);
    // Bytes after the pixels are accepted and ignored.
    if (cbImage > cbData - offBits) return Fail(pError, "truncated BMP pixel data");

    CDibImage image;
    HRESULT hr = image.Create(static_cast<UINT32>(width), height, bitCount, rawHeight < 0);
    if (FAILED(hr)) return Fail(pError, "BMP size not supported");
    // File and image share the same row padding and row order, so one copy moves the whole
    // picture.
    std::memcpy(image.Data(), pData + offBits, static_cast<size_t>(cbImage));
    if (bitCount == 8)
    {
        // colours is at most 256 here, so the copy fits. Only the first colours entries are set,
        // and only that many are passed on.
        RGBQUAD table[256];
        std::memcpy(table, pData + tableOffset, 4u * colours);
        image.Palette().Assign(table, colours);
    }
    *pImage = std::move(image);
    return S_OK;
}

// Replaces the contents of pFile with a complete file. An 8-bit picture gets the full table, so
// its pixels start at 14 + 40 + 1024 = 1078; other depths start at 54.
void CBmpCodec::Encode(const CDibImage& image, std::vector<BYTE>* pFile)
{
    const UINT32 colours = image.BitCount() == 8 ? CDibPalette::kSize : 0;
    const UINT32 offBits = static_cast<UINT32>(kFileHeaderBytes) + kInfoHeaderBytes + 4 * colours;
    // The zero fill also supplies the reserved and optional header fields that are not written
    // below.
    pFile->assign(static_cast<size_t>(offBits) + image.ImageBytes(), 0);
    BYTE* p = pFile->data();

    p[0] = 'B';
    p[1] = 'M';
    PutU32(p + 2, static_cast<UINT32>(pFile->size()));
    PutU32(p + 10, offBits);

    BYTE* pInfo = p + kFileHeaderBytes;
    const INT32 height = static_cast<INT32>(image.Height());
    PutU32(pInfo, kInfoHeaderBytes);
    PutU32(pInfo + 4, image.Width());
    // A top-down height of 2 is stored as -2, that is 0xFFFFFFFE, which Decode reads back as
    // signed.
    PutU32(pInfo + 8, static_cast<UINT32>(image.IsTopDown() ? -height : height));
    PutU16(pInfo + 12, 1);
    PutU16(pInfo + 14, image.BitCount());
    PutU32(pInfo + 16, BI_RGB);
    PutU32(pInfo + 20, image.ImageBytes());
    // Pixels per metre: 72 / 0.0254 is about 2835.
    PutU32(pInfo + 24, 2835);  // 72 dpi
    PutU32(pInfo + 28, 2835);
    PutU32(pInfo + 32, colours);

    if (colours) std::memcpy(pInfo + kInfoHeaderBytes, image.Palette().Entries(), 4 * colours);
    // Skipped for an image without pixels, whose data pointer may be null.
    if (image.ImageBytes()) std::memcpy(p + offBits, image.Data(), image.ImageBytes());
}

HRESULT CBmpCodec::ReadFile(const std::string& path, CDibImage* pImage, std::string* pError)
{
    // Cleared so that the test after CloseHandle can tell whether a reason has been set.
    if (pError) pError->clear();
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        if (pError) *pError = "cannot open the file";
        return hr;
    }
    LARGE_INTEGER size{};
    std::vector<BYTE> bytes;
    HRESULT hr = S_OK;
    if (!GetFileSizeEx(hFile, &size)) hr = HRESULT_FROM_WIN32(GetLastError());
    else if (static_cast<UINT64>(size.QuadPart) > kMaxFileBytes) hr = Fail(pError, "file too large for a BMP the host reads");
    else
    {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD cbRead = 0;
        // The leading :: selects the Windows function over this class's method. The size limit
        // keeps the length within a DWORD, and a short read counts as a failure. An empty file
        // skips the read and is refused by Decode as too short.
        if (!bytes.empty() && (!::ReadFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &cbRead, nullptr)
                               || cbRead != bytes.size()))
            hr = Fail(pError, "cannot read the file");
    }
    CloseHandle(hFile);
    if (FAILED(hr))
    {
        // Gives a text to a failed size query, which sets only the code.
        if (pError && pError->empty()) *pError = "cannot read the file";
        return hr;
    }
    return Decode(bytes.data(), bytes.size(), pImage, pError);
}

HRESULT CBmpCodec::WriteFile(const std::string& path, const CDibImage& image, std::string* pError)
{
    // Built before the file is opened, because CREATE_ALWAYS empties an existing file; running out
    // of memory here leaves the old one intact.
    std::vector<BYTE> bytes;
    Encode(image, &bytes);
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        if (pError) *pError = "cannot create the file";
        return HRESULT_FROM_WIN32(GetLastError());
    }
    DWORD cbWritten = 0;
    HRESULT hr = S_OK;
    // A write that succeeds but comes up short is reported as a full disk.
    if (!::WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &cbWritten, nullptr))
        hr = HRESULT_FROM_WIN32(GetLastError());
    else if (cbWritten != bytes.size())
        hr = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    // An error on closing counts only if the write itself went well, so the first failure is the
    // one returned.
    if (!CloseHandle(hFile) && SUCCEEDED(hr)) hr = HRESULT_FROM_WIN32(GetLastError());
    if (FAILED(hr) && pError) *pError = "cannot write the file";
    return hr;
}
