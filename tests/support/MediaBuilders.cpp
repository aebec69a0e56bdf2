/*
 * Builds uncompressed RGB media types and one-buffer samples, plus the byte images to fill and
 * compare them with. Both MakeVideoType overloads end in the one that takes a description, and
 * MakeSample fills what MakeEmptySample allocates. SampleBytes copies a sample back out, so its
 * content can be held against PatternBytes or FlippedRows. A failed creation or lock gives a null
 * pointer or an empty vector.
 */
#include "support/MediaBuilders.h"

#include "util/BufferLock.h"

#include <cstring>

UINT32 BitsPerPixel(const GUID& subtype)
{
    if (subtype == MFVideoFormat_RGB32) return 32;
    if (subtype == MFVideoFormat_RGB24) return 24;
    if (subtype == MFVideoFormat_RGB8) return 8;
    if (subtype == MFVideoFormat_RGB555 || subtype == MFVideoFormat_RGB565) return 16;
    return 0;
}

UINT32 DibImageSize(const GUID& subtype, UINT32 width, UINT32 height)
{
    // Rows are padded to 4 bytes: RGB24 at width 5 has 120 bits, and (120 + 31) >> 3 = 18 is
    // masked down to 16. A subtype with 0 bits per pixel gives 0.
    return (((BitsPerPixel(subtype) * width + 31) >> 3) & ~3u) * height;
}

ComPtr<IMFMediaType> MakeVideoType(const VideoTypeDesc& desc)
{
    ComPtr<IMFMediaType> pType;
    if (FAILED(MFCreateMediaType(pType.put()))) return {};
    const UINT32 rowBytes = ((BitsPerPixel(*desc.pSubtype) * desc.width + 31) >> 3) & ~3u;
    // The sign carries the row order: RGB32 at width 64 gives 256 top-down and -256 bottom-up,
    // stored below as its unsigned bit pattern.
    const INT32 stride = desc.order == RowOrder::TopDown ? static_cast<INT32>(rowBytes) : -static_cast<INT32>(rowBytes);
    pType->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    pType->SetGUID(MF_MT_SUBTYPE, *desc.pSubtype);
    pType->SetUINT64(MF_MT_FRAME_SIZE, (static_cast<UINT64>(desc.width) << 32) | desc.height);
    pType->SetUINT64(MF_MT_FRAME_RATE, (30ull << 32) | 1);
    pType->SetUINT64(MF_MT_PIXEL_ASPECT_RATIO, (1ull << 32) | 1);
    pType->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    pType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(stride));
    pType->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
    pType->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    if (desc.bSampleSize) pType->SetUINT32(MF_MT_SAMPLE_SIZE, rowBytes * desc.height);
    return pType;
}

ComPtr<IMFMediaType> MakeVideoType(const GUID& subtype, UINT32 width, UINT32 height, RowOrder order)
{
    VideoTypeDesc desc;
    desc.pSubtype = &subtype;
    desc.width = width;
    desc.height = height;
    desc.order = order;
    return MakeVideoType(desc);
}

ComPtr<IMFSample> MakeEmptySample(DWORD cbMax)
{
    ComPtr<IMFSample> pSample;
    ComPtr<IMFMediaBuffer> pBuffer;
    if (FAILED(MFCreateSample(pSample.put())) || FAILED(MFCreateMemoryBuffer(cbMax, pBuffer.put()))) return {};
    pSample->AddBuffer(pBuffer.Get());
    return pSample;
}

ComPtr<IMFSample> MakeSample(const std::vector<BYTE>& bytes, DWORD cbMax)
{
    const DWORD cb = static_cast<DWORD>(bytes.size());
    // A cbMax of 0 sizes the buffer to the bytes; any other value must be at least bytes.size(),
    // because the copy relies on it.
    ComPtr<IMFSample> pSample = MakeEmptySample(cbMax ? cbMax : cb);
    if (!pSample) return {};
    ComPtr<IMFMediaBuffer> pBuffer;
    pSample->GetBufferByIndex(0, pBuffer.put());
    CBufferLock lock(pBuffer.Get());
    if (FAILED(lock.Lock())) return {};
    if (cb) std::memcpy(lock.Data(), bytes.data(), cb);
    // A new memory buffer reports length 0 until this is set.
    pBuffer->SetCurrentLength(cb);
    return pSample;
}

std::vector<BYTE> SampleBytes(IMFSample* pSample)
{
    ComPtr<IMFMediaBuffer> pBuffer;
    if (FAILED(pSample->ConvertToContiguousBuffer(pBuffer.put()))) return {};
    CBufferLock lock(pBuffer.Get());
    if (FAILED(lock.Lock())) return {};
    return std::vector<BYTE>(lock.Data(), lock.Data() + lock.CurrentLength());
}

std::vector<BYTE> PatternBytes(size_t cb, BYTE seed)
{
    std::vector<BYTE> bytes(cb);
    // The i >> 8 term keeps 256-byte blocks from repeating: with seed 0, byte 0 is 0 but byte 256
    // is 1.
    for (size_t i = 0; i < cb; ++i) bytes[i] = static_cast<BYTE>(seed + i * 7 + (i >> 8));
    return bytes;
}

std::vector<BYTE> FlippedRows(const std::vector<BYTE>& image, size_t cbRow)
{
    // cbRow must not be 0. Bytes after the last whole row are not copied and stay zero.
    std::vector<BYTE> flipped(image.size());
    const size_t rows = image.size() / cbRow;
    for (size_t y = 0; y < rows; ++y)
        std::memcpy(&flipped[y * cbRow], &image[(rows - 1 - y) * cbRow], cbRow);
    return flipped;
}
