/*
 * Builds a PNG in memory from an array of pixels and writes it to disk in one go. The pixels
 * become RGB rows without filtering, the rows are wrapped in a zlib stream without compression,
 * and each chunk gets its length and checksum before the whole string goes to the file.
 */
#include "aboutframe/PngFile.h"

#include <cstdio>
#include <string>

namespace
{
DWORD Crc32(const std::string& bytes)
{
    static DWORD table[256];
    // table[0] is 0 even when filled, so the nonzero table[1] tells whether the table has been
    // built.
    if (!table[1])
    {
        for (DWORD n = 0; n < 256; ++n)
        {
            DWORD c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    DWORD crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void AppendBE32(std::string& out, DWORD value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendChunk(std::string& out, const char* pszType, const std::string& data)
{
    AppendBE32(out, static_cast<DWORD>(data.size()));
    // The checksum covers the type and the data but not the length, so these two are joined first.
    std::string typed = std::string(pszType, 4) + data;
    out += typed;
    AppendBE32(out, Crc32(typed));
}

// A zlib stream of stored blocks.
std::string Deflated(const std::string& raw)
{
    std::string out = "\x78\x01";
    DWORD a = 1, b = 0;
    for (unsigned char byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // The loop runs once even for empty input, since the stream needs a final block. A block's
    // length has 16 bits: 100000 bytes make one block of 65535 and a last one of 34465.
    size_t offset = 0;
    do
    {
        size_t n = raw.size() - offset < 65535 ? raw.size() - offset : 65535;
        bool bLast = offset + n == raw.size();
        out += static_cast<char>(bLast ? 1 : 0);
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(~n & 0xFF);
        out += static_cast<char>((~n >> 8) & 0xFF);
        out.append(raw, offset, n);
        offset += n;
    } while (offset < raw.size());
    AppendBE32(out, (b << 16) | a);
    return out;
}
}

bool WritePngFile(const char* pszPath, const std::vector<DWORD>& pixels, int width, int height)
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return false;
    std::string header;
    AppendBE32(header, static_cast<DWORD>(width));
    AppendBE32(header, static_cast<DWORD>(height));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y)
    {
        raw += '\0';  // no row filter
        for (int x = 0; x < width; ++x)
        {
            DWORD pixel = pixels[static_cast<size_t>(y) * width + x];
            raw += static_cast<char>((pixel >> 16) & 0xFF);
            raw += static_cast<char>((pixel >> 8) & 0xFF);
            raw += static_cast<char>(pixel & 0xFF);
        }
    }

    std::string file = "\x89PNG\r\n\x1a\n";
    AppendChunk(file, "IHDR", header);
    AppendChunk(file, "IDAT", Deflated(raw));
    AppendChunk(file, "IEND", "");

    FILE* pFile = fopen(pszPath, "wb");
    if (!pFile) return false;
    bool ok = fwrite(file.data(), 1, file.size(), pFile) == file.size();
    // fclose comes first so that the file is closed after a short write too; a failed flush also
    // makes the result false.
    return fclose(pFile) == 0 && ok;
}
