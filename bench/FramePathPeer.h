#pragma once
// The peer a user would otherwise pick for the frame path: a DirectShow
// filter graph (CLSID_FilterGraph) of the benchmark's own source filter, the
// platform's sample grabber (CLSID_SampleGrabber) and a null renderer
// (CLSID_NullRenderer), run without a clock. The source pushes each frame on
// a thread of its own, copying it into a sample of the platform's allocator
// (CLSID_MemoryAllocator); the grabber's callback does the application's job.

#include "BenchMedia.h"
#include "PeerGrabberCallback.h"

#include <dshow.h>
#include <string>
#include <vector>

class DShowSourceFilter;

class CFramePathPeer
{
public:
    static const int kJobCount = 3;  // the jobs of PeerGrabberCallback

    CFramePathPeer();
    ~CFramePathPeer();
    CFramePathPeer(const CFramePathPeer&) = delete;
    CFramePathPeer& operator=(const CFramePathPeer&) = delete;

    // Whether the platform has every piece; what is there or missing.
    bool Available() const { return m_bAvailable; }
    const char* Describe() const { return m_description.c_str(); }

    // Builds and runs a graph for frames of this size.
    bool Start(const FrameSize& size);
    void Stop();

    // One frame of the job, timed on the source's thread from taking a
    // sample to the return of the grabber's downstream delivery.
    bool TimeOneFrame(int job, int nFrame, double* pMicroseconds);

    // The job that matches a transform mode, or -1 when there is none.
    static int JobFor(const std::vector<HRESULT>& answers, bool bRead, bool bFlip, bool bOwner);

private:
    static DWORD WINAPI SourceThread(void* pContext);
    bool BuildGraph(const FrameSize& size);

    bool m_bAvailable = false;
    std::string m_description;

    ComPtr<IGraphBuilder> m_pGraph;
    ComPtr<IMediaControl> m_pControl;
    ComPtr<IBaseFilter> m_pGrabber;
    ComPtr<IBaseFilter> m_pRenderer;
    DShowSourceFilter* m_pSource = nullptr;
    PeerGrabberCallback* m_pCallback = nullptr;

    std::vector<BYTE> m_input;
    HANDLE m_hGo = nullptr;
    HANDLE m_hDone = nullptr;
    HANDLE m_hThread = nullptr;
    volatile LONG m_bQuit = FALSE;
    HRESULT m_hrFrame = S_OK;
    double m_tFrame = 0;
};
