/*
 * Turns a picture into top-down 24-bit pixels and passes them through a WIC stream, encoder and
 * frame into a PNG file. Each step needs the one before it, and the first failure ends the write
 * with its HRESULT and a message naming the step. The interface pointers are held in ComPtr, so
 * the early returns release them.
 */
#include "PngCodec.h"

#include "DibConvert.h"

#include "util/ComPtr.h"

#include <wincodec.h>

namespace
{
// Passes hr through unchanged so that callers can report and return in one statement; pError may
// be null.
HRESULT Fail(HRESULT hr, std::string* pError, const char* pszStep)
{
    if (pError) *pError = std::string("writing the PNG file failed: ") + pszStep;
    return hr;
}

std::wstring Widen(const std::string& text)
{
    // With length -1 the count includes the terminator, so an empty string gives 1 and 0 means the
    // conversion failed. The text is read in the system's ANSI code page.
    int cch = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (cch <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(cch), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], cch);
    // Drops the terminator that the conversion wrote, so that the string's length is that of the
    // text alone.
    wide.resize(static_cast<size_t>(cch - 1));
    return wide;
}
}

HRESULT CPngCodec::WriteFile(const std::string& path, const CDibImage& image, std::string* pError)
{
    CDibImage rgb;
    HRESULT hr = CDibConvert::ToRgb24TopDown(image, &rgb);
    if (FAILED(hr)) return Fail(hr, pError, "the picture has no pixels");

    ComPtr<IWICImagingFactory> pFactory;
    hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                          reinterpret_cast<void**>(pFactory.put()));
    if (FAILED(hr)) return Fail(hr, pError, "the imaging component (windowscodecs) is not available");
    ComPtr<IWICStream> pStream;
    if (FAILED(hr = pFactory->CreateStream(pStream.put()))) return Fail(hr, pError, "CreateStream");
    const std::wstring widePath = Widen(path);
    if (FAILED(hr = pStream->InitializeFromFilename(widePath.c_str(), GENERIC_WRITE)))
        return Fail(hr, pError, "cannot create the file");

    ComPtr<IWICBitmapEncoder> pEncoder;
    if (FAILED(hr = pFactory->CreateEncoder(GUID_ContainerFormatPng, nullptr, pEncoder.put())))
        return Fail(hr, pError, "no PNG encoder");
    if (FAILED(hr = pEncoder->Initialize(pStream.Get(), WICBitmapEncoderNoCache))) return Fail(hr, pError, "Initialize");
    ComPtr<IWICBitmapFrameEncode> pFrame;
    if (FAILED(hr = pEncoder->CreateNewFrame(pFrame.put(), nullptr))) return Fail(hr, pError, "CreateNewFrame");
    if (FAILED(hr = pFrame->Initialize(nullptr))) return Fail(hr, pError, "frame Initialize");
    if (FAILED(hr = pFrame->SetSize(rgb.Width(), rgb.Height()))) return Fail(hr, pError, "SetSize");
    // SetPixelFormat takes this as a request and writes back the format the encoder will really
    // use, so success alone does not prove that 24-bit BGR was accepted.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(hr = pFrame->SetPixelFormat(&format))) return Fail(hr, pError, "SetPixelFormat");
    if (format != GUID_WICPixelFormat24bppBGR) return Fail(E_UNEXPECTED, pError, "the encoder refuses 24-bit BGR");
    if (FAILED(hr = pFrame->WritePixels(rgb.Height(), rgb.RowBytes(), rgb.ImageBytes(), rgb.Data())))
        return Fail(hr, pError, "WritePixels");
    // The frame has to be committed before the encoder, whose own commit completes the file.
    if (FAILED(hr = pFrame->Commit())) return Fail(hr, pError, "frame Commit");
    if (FAILED(hr = pEncoder->Commit())) return Fail(hr, pError, "Commit");
    return S_OK;
}
