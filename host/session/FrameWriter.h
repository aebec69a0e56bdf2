#pragma once
// The frames that reach the sink, handed on to the host's output on a thread
// of its own: writing a frame file (a 4K PNG takes a while) must not hold up
// the sink, and with it the session. A few frames wait at most; the sink
// waits while they do.

#include "BoundedQueue.h"
#include "FrameSource.h"
#include "OutputFrames.h"

#include "util/Handle.h"

#include <vector>

class CFrameWriter
{
public:
    struct Frame
    {
        bool bNewLayout = false;      // layout applies from this frame on
        COutputFrames::Layout layout;
        UINT32 inputIndex = 0;
        std::vector<BYTE> data;
        LONGLONG time = 0, duration = 0;
        bool bDiscontinuity = false;
    };

    ~CFrameWriter() { Finish(); }

    // pInputs: the inputs for the pixel check with no callback bound, or
    // null. cbFrame: about how large a frame is, for how many may wait.
    HRESULT Start(COutputFrames* pOutput, CFrameSource* pInputs, UINT64 cbFrame);
    // From the sink's thread; waits while the queue is full.
    void Post(Frame frame);
    // Writes what waits, ends the thread; the first failure of any frame.
    HRESULT Finish();

private:
    static DWORD WINAPI WriterThread(void* pParameter);
    void WriteAll();

    COutputFrames* m_pOutput = nullptr;
    CFrameSource* m_pInputs = nullptr;
    CDibImage m_input;
    CBoundedQueue<Frame> m_queue;
    CHandle m_hThread;
    HRESULT m_hrFirstFailure = S_OK;  // the writer's; read after the thread ended
};
