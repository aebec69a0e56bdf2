/*
 * Drives the transform directly through IMFTransform, without a Media Session. Load or
 * CreateRegistered obtains the object, Negotiate fixes both media types and the buffer sizes, and
 * BindCallback can attach a callback before Stream runs the frames. Stream wraps each source image
 * in a sample, pushes it in and pulls outputs until the transform wants more input; HandleOutput
 * checks and stores what comes out. The current input and its index are shared members, which is
 * how an output is matched to its input. Close comes last and drops the transform before it
 * considers unloading the DLL.
 */
#include "TransformHost.h"

#include "BmpCodec.h"
#include "HostReport.h"
#include "PixelFormat.h"

#include "mf/DibLayout.h"
#include "util/BufferLock.h"

#include "QxFVCallback.h"

#include <mfapi.h>
#include <mferror.h>

#include <cstdio>
#include <cstring>

namespace
{
// Input samples are stamped with multiples of this value and outputs checked against the same
// multiples, so its rounding causes no mismatches: frame 30 is at 9999990 on both sides.
const LONGLONG kFrameDuration = 333333;  // 30 frames per second in 100 ns units
// More stream changes for one frame than this means the transform is stuck.
const int kMaxStreamChanges = 4;

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

FARPROC FindExport(HMODULE hModule, const char* pszName)
{
    return GetProcAddress(hModule, pszName);
}

// Scaled to milliseconds in floating point before dividing, so parts of a millisecond survive:
// 25000 ticks at 10 MHz give 2.5.
double ElapsedMs(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    DWORD cch = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means that the name was cut off; an empty folder is returned rather
    // than part of a path.
    if (cch == 0 || cch >= MAX_PATH) return std::string();
    std::string folder(path, cch);
    size_t slash = folder.find_last_of("\\/");
    // The separator is kept, so a file name can be appended directly: "C:\tools\mfhost.exe" gives
    // "C:\tools\".
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// Makes a sample with one memory buffer. The caller receives its own references, and on failure
// neither output pointer is written.
HRESULT MakeSample(DWORD cbBuffer, IMFSample** ppSample, IMFMediaBuffer** ppBuffer)
{
    ComPtr<IMFSample> pSample;
    HRESULT hr = MFCreateSample(&pSample);
    if (FAILED(hr)) return hr;
    ComPtr<IMFMediaBuffer> pBuffer;
    if (FAILED(hr = MFCreateMemoryBuffer(cbBuffer, &pBuffer))) return hr;
    if (FAILED(hr = pSample->AddBuffer(pBuffer.Get()))) return hr;
    *ppSample = pSample.Detach();
    // The input side needs the buffer to fill it; the output side passes null and leaves the
    // buffer to the sample.
    if (ppBuffer) *ppBuffer = pBuffer.Detach();
    return S_OK;
}
}

HRESULT CTransformHost::Load(const std::string& dllPath)
{
    // With no path given the DLL is looked for beside the program, not in the current directory.
    m_dllPath = dllPath.empty() ? ProgramFolder() + "QxFVCallback.dll" : dllPath;
    // The DLL's own folder comes first for what it loads in turn.
    m_hDll = LoadLibraryExA(m_dllPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_hDll) return ReportFailure(HRESULT_FROM_WIN32(GetLastError()), "cannot load the transform DLL " + m_dllPath);

    // The class object is requested from the DLL itself, so this route works without any
    // registration. If a later step fails, m_hDll stays set and Close still frees it.
    auto pfnGetClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(FindExport(m_hDll, "DllGetClassObject")));
    if (!pfnGetClassObject)
        return ReportFailure(HRESULT_FROM_WIN32(GetLastError()), m_dllPath + " has no DllGetClassObject export");

    ComPtr<IClassFactory> pFactory;
    HRESULT hr = pfnGetClassObject(CLSID_QxFVCallback, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
    if (FAILED(hr)) return ReportFailure(hr, "DllGetClassObject for the transform class failed");
    // The factory is released on return; m_pTransform alone keeps the object alive from here.
    hr = pFactory->CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(&m_pTransform));
    if (FAILED(hr)) return ReportFailure(hr, "creating the transform failed");
    return S_OK;
}

HRESULT CTransformHost::CreateRegistered(CreateRoute route, REFGUID subtype)
{
    // There is no file path on this route, so the field carries a description of the route
    // instead. m_hDll is not set, which makes Close skip the unloading.
    m_dllPath = std::string("the registered one, by --create ") + CreateRouteName(route);
    const HRESULT hr = CreateRegisteredTransform(route, subtype, &m_pTransform);
    if (FAILED(hr))
        return ReportFailure(hr, std::string("the registered transform was not found (") + CreateRouteName(route)
                                     + "); register QxFVCallback.dll with regsvr32 first");
    return S_OK;
}

// Picks the offered type with the source's subtype and fills in size, rate, stride and, for 8-bit,
// the palette. It reads m_cbImage, so Negotiate must have computed that first.
HRESULT CTransformHost::BuildInputType(const CFrameSource& source, IMFMediaType** ppType)
{
    const PixelFormat& format = source.Format();
    // The transform's own partial type for the subtype is the start.
    ComPtr<IMFMediaType> pType;
    // Collected for the error message, so that a refused format comes with the list of those on
    // offer.
    std::string offered;
    for (DWORD index = 0;; ++index)
    {
        ComPtr<IMFMediaType> pAvailable;
        HRESULT hr = m_pTransform->GetInputAvailableType(0, index, &pAvailable);
        if (hr == MF_E_NO_MORE_TYPES) break;
        if (FAILED(hr)) return ReportFailure(hr, "GetInputAvailableType " + std::to_string(index) + " failed");
        // Stays GUID_NULL if the type has no subtype, and then counts as "other".
        GUID subtype = GUID_NULL;
        pAvailable->GetGUID(MF_MT_SUBTYPE, &subtype);
        const PixelFormat* pKnown = FindPixelFormatBySubtype(subtype);
        offered += (offered.empty() ? "" : ", ") + std::string(pKnown ? pKnown->pszName : "other");
        // The first match wins, but the loop goes on so that the list is complete.
        if (subtype == *format.pSubtype && !pType) pType = pAvailable;
        // Bounds the loop for a transform that does not report MF_E_NO_MORE_TYPES.
        if (index > 64) break;
    }
    if (!pType)
    {
        ReportMessage(std::string("the transform does not offer ") + format.pszName + " (it offers: " + offered + ")");
        return MF_E_INVALIDMEDIATYPE;
    }

    // Unsigned, and negated after the cast to a signed type: 320 pixels at 24 bits take 960 bytes,
    // so a bottom-up source gets a stride of -960.
    const UINT32 cbRow = static_cast<UINT32>(DibRowBytes(format.bitCount, source.Width()));
    // A negative stride says the first row in memory is the bottom row.
    const INT32 stride = source.IsTopDown() ? static_cast<INT32>(cbRow) : -static_cast<INT32>(cbRow);
    HRESULT hr = MFSetAttributeSize(pType.Get(), MF_MT_FRAME_SIZE, source.Width(), source.Height());
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(pType.Get(), MF_MT_FRAME_RATE, 30, 1);
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(pType.Get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    // The attribute is stored as UINT32; the cast keeps the bit pattern, and readers cast back to
    // INT32 to recover the sign.
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(stride));
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_SAMPLE_SIZE, m_cbImage);
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
    if (SUCCEEDED(hr)) hr = pType->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    // 8-bit pixels are indices, so the colours have to travel with the type.
    if (SUCCEEDED(hr) && format.bitCount == 8)
        hr = pType->SetBlob(MF_MT_PALETTE, reinterpret_cast<const UINT8*>(source.Palette().Entries()),
                            CDibPalette::kSize * sizeof(RGBQUAD));
    if (FAILED(hr)) return ReportFailure(hr, "building the input type failed");
    *ppType = pType.Detach();
    return S_OK;
}

// Run this once a transform exists and before Stream, which relies on the sizes and row orders
// stored here.
HRESULT CTransformHost::Negotiate(const CFrameSource& source, bool bFlip)
{
    m_width = source.Width();
    m_height = source.Height();
    m_bitCount = source.Format().bitCount;
    m_bInTopDown = source.IsTopDown();
    m_bFlip = bFlip;
    // Kept for the output images, because the output buffers carry pixels alone.
    m_palette = source.Palette();
    m_cbImage = static_cast<UINT32>(DibImageBytes(m_bitCount, m_width, m_height));
    const std::string description = std::to_string(m_width) + "x" + std::to_string(m_height) + " "
                                    + source.Format().pszName;

    ComPtr<IMFMediaType> pInType;
    HRESULT hr = BuildInputType(source, &pInType);
    if (FAILED(hr)) return hr;
    // The input type goes first, since the output types a transform offers usually depend on it.
    if (FAILED(hr = m_pTransform->SetInputType(0, pInType.Get(), 0)))
        return ReportFailure(hr, "the transform refused the input type " + description);
    if (FAILED(hr = SetOutputType(bFlip)))
        return ReportFailure(hr, "the transform refused the output type " + description);

    MFT_OUTPUT_STREAM_INFO info{};
    if (FAILED(hr = m_pTransform->GetOutputStreamInfo(0, &info))) return ReportFailure(hr, "GetOutputStreamInfo failed");
    // A larger sample is fine, as one frame is copied out of it. At 320x240 and 32 bits a frame
    // takes 307200 bytes, and anything below that could not hold it.
    if (info.cbSize < m_cbImage)
    {
        ReportMessage("the transform asks for output samples of " + std::to_string(info.cbSize)
                      + " bytes, less than one " + description + " frame of " + std::to_string(m_cbImage));
        return E_UNEXPECTED;
    }
    m_cbOutputSample = info.cbSize;
    return S_OK;
}

// Takes the transform's first offered output type, with the stride's sign reversed when a flip is
// wanted. PullOutputs calls it again after a stream change, so the flip is applied anew each time.
HRESULT CTransformHost::SetOutputType(bool bFlip)
{
    ComPtr<IMFMediaType> pOutType;
    HRESULT hr = m_pTransform->GetOutputAvailableType(0, 0, &pOutType);
    if (FAILED(hr)) return hr;
    UINT32 stride = 0;
    // -1280 becomes 1280, which asks for the top row first. If the type has no stride, hr stays a
    // success and the type is set as offered.
    if (bFlip && SUCCEEDED(pOutType->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)))
        hr = pOutType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(-static_cast<INT32>(stride)));
    if (SUCCEEDED(hr)) hr = m_pTransform->SetOutputType(0, pOutType.Get(), 0);
    if (FAILED(hr)) return hr;

    // The row order of what comes out follows the output type that was set.
    ComPtr<IMFMediaType> pCurrent;
    // Read back from the transform rather than assumed. A missing stride counts as bottom-up.
    if (FAILED(hr = m_pTransform->GetOutputCurrentType(0, &pCurrent))) return hr;
    m_bOutTopDown = SUCCEEDED(pCurrent->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)) && static_cast<INT32>(stride) > 0;
    return S_OK;
}

HRESULT CTransformHost::BindCallback(IUnknown* pCallback, bool bCallInSameThread)
{
    ComPtr<IMFAttributes> pAttributes;
    HRESULT hr = m_pTransform->GetAttributes(&pAttributes);
    // A call that succeeds but leaves the pointer null has no failure code of its own, so
    // E_POINTER stands in for it.
    if (FAILED(hr) || !pAttributes)
        return ReportFailure(FAILED(hr) ? hr : E_POINTER,
                             "the transform has no attribute store (GetAttributes), so no callback can be bound");
    // Both settings are applied together when the store is unlocked.
    pAttributes->LockStore();
    // The second value is set only if the first succeeded, and the store is unlocked in either
    // case, since a store left locked would block other threads.
    hr = pAttributes->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, bCallInSameThread ? 1 : 0);
    if (SUCCEEDED(hr)) hr = pAttributes->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, pCallback);
    pAttributes->UnlockStore();
    if (FAILED(hr)) return ReportFailure(hr, "binding the callback object through the attribute store failed");
    return S_OK;
}

// Needs the transform, so it has to run before Close; without one it fails with E_UNEXPECTED.
HRESULT CTransformHost::UnbindCallback()
{
    ComPtr<IMFAttributes> pAttributes;
    HRESULT hr = m_pTransform ? m_pTransform->GetAttributes(&pAttributes) : E_UNEXPECTED;
    // Storing the number 0 under the same key replaces the object there, and the store lets go of
    // its reference to it.
    if (SUCCEEDED(hr)) hr = pAttributes->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0);
    if (FAILED(hr)) return ReportFailure(hr, "removing the callback object failed");
    return S_OK;
}

HRESULT CTransformHost::ProcessStreamMessage(MFT_MESSAGE_TYPE message, const char* pszName)
{
    HRESULT hr = m_pTransform->ProcessMessage(message, 0);
    if (FAILED(hr)) return ReportFailure(hr, std::string("ProcessMessage ") + pszName + " failed");
    return S_OK;
}

// Runs all frames of the source through the transform in order. The first failure ends the run
// with its code, and then the drain and the end messages are not sent.
HRESULT CTransformHost::Stream(CFrameSource& source, const std::string& outDir, bool bCheckPassthrough,
                               CStreamStats* pStats)
{
    m_pStats = pStats;
    m_outDir = outDir;
    m_bCheckPassthrough = bCheckPassthrough;

    // The start messages go before any input, so that the transform can set up its resources
    // outside the timed calls.
    HRESULT hr = ProcessStreamMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, "BEGIN_STREAMING");
    if (SUCCEEDED(hr)) hr = ProcessStreamMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, "START_OF_STREAM");

    CDibImage image;
    for (UINT32 index = 0; SUCCEEDED(hr) && index < source.FrameCount(); ++index)
    {
        std::string why;
        if (FAILED(hr = source.Read(index, &image, &why)))
        {
            ReportMessage(why);
            return hr;
        }
        // HandleOutput compares against this image, which the next Read reuses; the pointer and
        // the index therefore change together.
        m_pCurrentInput = &image;
        m_currentIndex = index;

        ComPtr<IMFSample> pInput;
        ComPtr<IMFMediaBuffer> pBuffer;
        if (FAILED(hr = MakeSample(m_cbImage, &pInput, &pBuffer))) return ReportFailure(hr, "making an input sample failed");
        {
            // The inner scope ends the lock before the sample reaches the transform.
            CBufferLock lock(pBuffer.Get());
            if (FAILED(hr = lock.Lock())) return ReportFailure(hr, "locking an input buffer failed");
            std::memcpy(lock.Data(), image.Data(), m_cbImage);
        }
        // A new memory buffer has a current length of 0, so without this the sample would look
        // empty.
        pBuffer->SetCurrentLength(m_cbImage);
        pInput->SetSampleTime(static_cast<LONGLONG>(index) * kFrameDuration);
        pInput->SetSampleDuration(kFrameDuration);

        // Sums ProcessInput and all ProcessOutput calls for this input; reading the file, copying
        // pixels and writing images are left out.
        double ms = 0;
        if (FAILED(hr = PushFrame(index, pInput.Get(), &ms))) return hr;
        UINT32 delivered = 0;
        if (FAILED(hr = PullOutputs(&delivered, &ms))) return hr;
        // No output by the time the transform asks for more input counts as a withheld frame,
        // whether the callback dropped it or the transform skipped it.
        if (delivered == 0) ++m_pStats->withheld;
        m_pStats->AddFrameTime(ms);
    }
    // Outputs from the drain have no current input, so their pixels are not compared.
    m_pCurrentInput = nullptr;
    if (FAILED(hr)) return hr;

    // Whatever the transform still holds comes out with the drain.
    if (FAILED(hr = ProcessStreamMessage(MFT_MESSAGE_NOTIFY_END_OF_STREAM, "END_OF_STREAM"))) return hr;
    // The drain tells the transform to give up what it has buffered; the pull after it collects
    // those frames and ends at the same "need more input" answer. Their time is not added to the
    // frame times.
    if (FAILED(hr = ProcessStreamMessage(MFT_MESSAGE_COMMAND_DRAIN, "COMMAND_DRAIN"))) return hr;
    double ms = 0;
    UINT32 delivered = 0;
    if (FAILED(hr = PullOutputs(&delivered, &ms))) return hr;
    if (delivered) ReportMessage("the transform delivered " + std::to_string(delivered) + " frames on drain");
    return ProcessStreamMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, "END_STREAMING");
}

// Hands over one sample and adds the time of that call to the caller's total. A refused frame is
// not counted in framesIn.
HRESULT CTransformHost::PushFrame(UINT32 index, IMFSample* pInput, double* pMs)
{
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    HRESULT hr = m_pTransform->ProcessInput(0, pInput, 0);
    *pMs += ElapsedMs(start);
    if (FAILED(hr)) return ReportFailure(hr, "ProcessInput of frame " + std::to_string(index) + " failed");
    ++m_pStats->framesIn;
    return S_OK;
}

// Asks for output until the transform needs input, so one input may yield no frame, one, or
// several when the callback repeats it. The caller learns how many through pDelivered, which is
// added to and not reset.
HRESULT CTransformHost::PullOutputs(UINT32* pDelivered, double* pMs)
{
    // Local to this call, so the limit starts afresh with each input.
    int streamChanges = 0;
    for (;;)
    {
        // A fresh sample for each attempt, so nothing from an earlier output is left in it.
        ComPtr<IMFSample> pOutput;
        HRESULT hr = MakeSample(m_cbOutputSample, &pOutput, nullptr);
        if (FAILED(hr)) return ReportFailure(hr, "making an output sample failed");

        MFT_OUTPUT_DATA_BUFFER buffer{};
        buffer.dwStreamID = 0;
        buffer.pSample = pOutput.Get();
        DWORD status = 0;
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        hr = m_pTransform->ProcessOutput(0, 1, &buffer, &status);
        *pMs += ElapsedMs(start);
        // Events returned by the transform belong to the caller, who must release them even when
        // the call failed.
        if (buffer.pEvents) buffer.pEvents->Release();

        // The normal way out of the loop, not an error.
        if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) return S_OK;
        if (hr == MF_E_TRANSFORM_STREAM_CHANGE)
        {
            // Four changes are followed; the fifth within one call ends the run, as the loop might
            // otherwise not end.
            if (++streamChanges > kMaxStreamChanges) return ReportFailure(hr, "the transform keeps asking for a new output type");
            ++m_pStats->streamChanges;
            if (FAILED(hr = SetOutputType(m_bFlip))) return ReportFailure(hr, "renegotiating the output type failed");
            // A stream change delivers no picture, so the request is repeated with the new type in
            // force.
            continue;
        }
        if (FAILED(hr)) return ReportFailure(hr, "ProcessOutput failed");
        if (buffer.pSample != pOutput.Get())
        {
            ReportMessage("ProcessOutput replaced the host's output sample");
            return E_UNEXPECTED;
        }
        ++*pDelivered;
        if (FAILED(hr = HandleOutput(pOutput.Get()))) return hr;
    }
}

// Counts and checks one output against the current input, copies it into an image, and writes that
// image if a folder was given.
HRESULT CTransformHost::HandleOutput(IMFSample* pOutput)
{
    const UINT32 outputIndex = m_pStats->framesOut++;
    // The attribute may be absent, which is the usual case and means no discontinuity.
    UINT32 bDiscontinuity = FALSE;
    if (SUCCEEDED(pOutput->GetUINT32(MFSampleExtension_Discontinuity, &bDiscontinuity)) && bDiscontinuity)
    {
        ++m_pStats->discontinuities;
        m_pStats->discontinuityFrames.push_back(m_currentIndex);
    }
    // The -1 values can match no expected stamp, so a sample without a time or duration is counted
    // as a mismatch.
    LONGLONG time = -1, duration = -1;
    pOutput->GetSampleTime(&time);
    pOutput->GetSampleDuration(&duration);
    if (time != static_cast<LONGLONG>(m_currentIndex) * kFrameDuration || duration != kFrameDuration)
        ++m_pStats->timeMismatches;

    ComPtr<IMFMediaBuffer> pBuffer;
    // Joins the sample's buffers if there are several, so the frame can be read as one block.
    HRESULT hr = pOutput->ConvertToContiguousBuffer(&pBuffer);
    if (FAILED(hr)) return ReportFailure(hr, "reading an output sample failed");
    CDibImage frame;
    // Uses the row order of the current output type, so the written image is the right way up in
    // either order.
    if (FAILED(hr = frame.Create(m_width, m_height, m_bitCount, m_bOutTopDown))) return hr;
    {
        CBufferLock lock(pBuffer.Get());
        if (FAILED(hr = lock.Lock())) return ReportFailure(hr, "locking an output buffer failed");
        if (lock.CurrentLength() < m_cbImage)
        {
            ReportMessage("output frame " + std::to_string(outputIndex) + " holds " + std::to_string(lock.CurrentLength())
                          + " bytes, less than a frame of " + std::to_string(m_cbImage));
            return E_UNEXPECTED;
        }
        std::memcpy(frame.Data(), lock.Data(), m_cbImage);
    }
    frame.Palette() = m_palette;

    if (m_bCheckPassthrough && m_pCurrentInput)
    {
        ++m_pStats->passthroughChecked;
        // Reverses a copy when the row orders differ, because the untouched input is needed once
        // more to recognise a missing flip. A deviation is counted and the run goes on.
        CDibImage expected = *m_pCurrentInput;
        const bool bReordered = expected.IsTopDown() != frame.IsTopDown();
        if (bReordered) expected.ReverseRowOrder();
        if (std::memcmp(expected.Data(), frame.Data(), m_cbImage) != 0)
        {
            ++m_pStats->passthroughDiffer;
            // Tells a missing flip apart from damaged pixels.
            if (bReordered && std::memcmp(m_pCurrentInput->Data(), frame.Data(), m_cbImage) == 0)
                ++m_pStats->passthroughUnflipped;
        }
    }

    if (m_outDir.empty()) return S_OK;
    char name[32];
    // Numbered by output from 0, so the names have no gaps where inputs were withheld.
    std::snprintf(name, sizeof(name), "\\frame%04u.bmp", outputIndex);
    std::string why;
    if (FAILED(hr = CBmpCodec::WriteFile(m_outDir + name, frame, &why)))
        return ReportFailure(hr, m_outDir + name + ": " + why);
    return S_OK;
}

void CTransformHost::Close()
{
    // Released first, since the host's own reference would make the DLL report a live object.
    m_pTransform.Reset();
    if (!m_hDll) return;
    auto pfnCanUnloadNow = reinterpret_cast<CanUnloadNowFn>(
        reinterpret_cast<void*>(FindExport(m_hDll, "DllCanUnloadNow")));
    // Code of a DLL with live objects may still run (a window procedure, a late call).
    if (pfnCanUnloadNow && pfnCanUnloadNow() != S_OK)
    {
        ReportMessage("warning: the DLL still reports live objects after the transform was released; left loaded");
        // Forgetting the handle keeps a second Close from freeing a DLL that was left loaded on
        // purpose.
        m_hDll = nullptr;
        return;
    }
    // Reached when the DLL reports no live objects, or when it has no DllCanUnloadNow to ask.
    FreeLibrary(m_hDll);
    m_hDll = nullptr;
}
