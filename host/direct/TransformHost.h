#pragma once
// Drives the transform as a Media Foundation host does: loads the DLL,
// creates the transform through its class factory, negotiates the types,
// binds the callback through the attribute store, and streams the frames.
// Failures are reported on stderr where they happen.

#include "FrameSource.h"
#include "OutputFrames.h"
#include "ProgressLine.h"
#include "StreamStats.h"
#include "creation/CreateRoute.h"
#include "creation/TransformLoader.h"

#include "util/ComPtr.h"

#include <windows.h>
#include <mftransform.h>

#include <string>

class CTransformHost
{
public:
    CTransformHost() = default;
    ~CTransformHost() { Close(); }
    CTransformHost(const CTransformHost&) = delete;
    CTransformHost& operator=(const CTransformHost&) = delete;

    // dllPath empty: QxFVCallback.dll next to the program.
    HRESULT Load(const std::string& dllPath);
    // From the registration instead of a DLL file; the subtype is the stream's.
    HRESULT CreateRegistered(CreateRoute route, REFGUID subtype);
    // bFlip: an output type with the opposite row order to the input.
    // bProvideSamples: the transform is asked to provide the output samples,
    // and ProcessOutput then passes none.
    HRESULT Negotiate(const CFrameSource& source, bool bFlip, bool bProvideSamples);

    // On the calling thread, which then owns the callback's dispatcher.
    HRESULT BindCallback(IUnknown* pCallback, bool bCallInSameThread);
    HRESULT UnbindCallback();

    // BEGIN_STREAMING .. END_STREAMING; every output goes to pOutput.
    // pProgress (may be null) hears of every frame done.
    HRESULT Stream(CFrameSource& source, COutputFrames* pOutput, bool bCheckPassthrough, CStreamStats* pStats,
                   CProgressLine* pProgress);

    // Releases the transform, then unloads the DLL; reports objects left alive.
    void Close();

    // The DLL file, or how the registered transform was come by.
    const std::string& DllPath() const { return m_loader.DllPath(); }
    IMFTransform* Transform() const { return m_pTransform.Get(); }
    const std::string& Route() const { return m_loader.Route(); }
    bool IsOutputTopDown() const { return m_bOutTopDown; }

private:
    HRESULT BuildInputType(const CFrameSource& source, IMFMediaType** ppType);
    HRESULT SetOutputType(bool bFlip);
    HRESULT PushFrame(UINT32 index, IMFSample* pInput, double* pMs);
    HRESULT PullOutputs(UINT32* pDelivered, double* pMs);
    HRESULT HandleOutput(IMFSample* pOutput);
    HRESULT ProcessStreamMessage(MFT_MESSAGE_TYPE message, const char* pszName);

    CTransformLoader m_loader;
    ComPtr<IMFTransform> m_pTransform;

    // Set by Negotiate.
    UINT32 m_width = 0;
    UINT32 m_height = 0;
    UINT32 m_bitCount = 0;
    bool m_bInTopDown = false;
    bool m_bOutTopDown = false;
    bool m_bFlip = false;
    UINT32 m_cbImage = 0;
    UINT32 m_cbOutputSample = 0;
    bool m_bProvided = false;  // the transform provides the output samples

    // Set for one Stream.
    CStreamStats* m_pStats = nullptr;
    COutputFrames* m_pOutput = nullptr;
    bool m_bCheckPassthrough = false;
    const CDibImage* m_pCurrentInput = nullptr;
    UINT32 m_currentIndex = 0;
};
