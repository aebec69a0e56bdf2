/*
 * Opens a video file as a media source and narrows its presentation to one video stream. Open
 * turns the path into a full wide one, checks that it exists and lets the source resolver make the
 * source; SelectVideoStream then works on a presentation descriptor of that source, which the
 * caller gets together with the stream.
 */
#include "MediaFile.h"

#include "util/ComPtr.h"

#include <mfapi.h>
#include <mferror.h>

#include <cstdlib>
#include <vector>

bool CMediaFile::LoaderAddsConverters()
{
    // Windows has no wine_get_version.
    using WineGetVersionFn = const char*(__cdecl*)();
    auto pfnVersion = reinterpret_cast<WineGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")));
    // No such export means Windows and gives true. Otherwise atoi reads the leading number only:
    // "8.0.1" gives 8 and false, "10.3" gives 10 and true.
    return !pfnVersion || std::atoi(pfnVersion()) >= 9;
}

HRESULT CMediaFile::Open(const std::string& path, IMFMediaSource** ppSource)
{
    if (!ppSource) return E_POINTER;
    *ppSource = nullptr;
    if (path.empty()) return E_INVALIDARG;
    // The resolver takes a URL or a full path; a relative path is made full here.
    const int cchWide = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (cchWide <= 0) return HRESULT_FROM_WIN32(GetLastError());
    std::vector<WCHAR> wide(cchWide);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), cchWide);
    // Called without a buffer, this returns the length needed including the terminating null, so
    // the second call fits exactly.
    const DWORD cchFull = GetFullPathNameW(wide.data(), 0, nullptr, nullptr);
    if (cchFull == 0) return HRESULT_FROM_WIN32(GetLastError());
    std::vector<WCHAR> full(cchFull);
    if (GetFullPathNameW(wide.data(), cchFull, full.data(), nullptr) == 0) return HRESULT_FROM_WIN32(GetLastError());
    // Checked ahead of the resolver, so that a missing file is reported with the file system's own
    // error.
    if (GetFileAttributesW(full.data()) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(GetLastError());

    ComPtr<IMFSourceResolver> pResolver;
    HRESULT hr = MFCreateSourceResolver(pResolver.put());
    if (FAILED(hr)) return hr;
    MF_OBJECT_TYPE type = MF_OBJECT_INVALID;
    ComPtr<IUnknown> pObject;
    // A file without a known extension goes to every byte stream handler in turn.
    const DWORD flags = MF_RESOLUTION_MEDIASOURCE | MF_RESOLUTION_READ
                        | MF_RESOLUTION_CONTENT_DOES_NOT_HAVE_TO_MATCH_EXTENSION_OR_MIME_TYPE;
    hr = pResolver->CreateObjectFromURL(full.data(), flags, nullptr, &type, pObject.put());
    if (FAILED(hr)) return hr;
    return pObject->QueryInterface(IID_IMFMediaSource, reinterpret_cast<void**>(ppSource));
}

HRESULT CMediaFile::SelectVideoStream(IMFMediaSource* pSource, IMFPresentationDescriptor** ppPresentation,
                                      IMFStreamDescriptor** ppStream)
{
    if (!pSource || !ppPresentation || !ppStream) return E_POINTER;
    ComPtr<IMFPresentationDescriptor> pPresentation;
    HRESULT hr = pSource->CreatePresentationDescriptor(pPresentation.put());
    DWORD count = 0;
    if (SUCCEEDED(hr)) hr = pPresentation->GetStreamDescriptorCount(&count);
    if (FAILED(hr)) return hr;
    ComPtr<IMFStreamDescriptor> pVideo;
    for (DWORD i = 0; i < count; ++i)
    {
        BOOL bSelected = FALSE;
        ComPtr<IMFStreamDescriptor> pStream;
        if (FAILED(hr = pPresentation->GetStreamDescriptorByIndex(i, &bSelected, pStream.put()))) return hr;
        ComPtr<IMFMediaTypeHandler> pHandler;
        GUID major = GUID_NULL;
        if (SUCCEEDED(pStream->GetMediaTypeHandler(pHandler.put()))) pHandler->GetMajorType(&major);
        // A stream whose major type cannot be read keeps GUID_NULL and is deselected like audio.
        // For audio, video, video only index 1 stays selected, as pVideo is already set when index
        // 2 comes.
        if (!pVideo && major == MFMediaType_Video)
        {
            pVideo = pStream;
            hr = pPresentation->SelectStream(i);
        }
        else
        {
            hr = pPresentation->DeselectStream(i);
        }
        if (FAILED(hr)) return hr;
    }
    // The outputs are written only past this point, so a failure leaves the caller's pointers
    // untouched.
    if (!pVideo) return MF_E_INVALIDMEDIATYPE;
    *ppPresentation = pPresentation.Detach();
    *ppStream = pVideo.Detach();
    return S_OK;
}
