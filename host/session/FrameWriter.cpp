/*
 * Moves frames from the caller's thread to a writer thread through a bounded queue, which WriteAll
 * empties in order. A failing Take does not stop the loop: the first failure is kept, later frames
 * are still offered, and Finish returns it once the thread is gone.
 */
#include "FrameWriter.h"

#include <objbase.h>

namespace
{
// Frames waiting to be written: a few, and no more than about 64 MB.
const UINT64 kQueueBytes = 64ull << 20;
const UINT64 kMostWaiting = 8;
}

HRESULT CFrameWriter::Start(COutputFrames* pOutput, CFrameSource* pInputs, UINT64 cbFrame)
{
    if (!pOutput) return E_POINTER;
    if (m_hThread) return E_UNEXPECTED;
    m_pOutput = pOutput;
    m_pInputs = pInputs;
    const UINT64 fits = cbFrame ? kQueueBytes / cbFrame : kMostWaiting;
    // One frame may wait even if it exceeds the budget. A 3840x2160 frame of 32 bits has
    // 33,177,600 bytes, so 67,108,864 / 33,177,600 gives 2; size 0 gives 8.
    m_queue.SetCapacity(static_cast<size_t>(fits < 1 ? 1 : fits > kMostWaiting ? kMostWaiting : fits));
    m_hThread.Reset(CreateThread(nullptr, 0, WriterThread, this, 0, nullptr));
    return m_hThread ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

void CFrameWriter::Post(Frame frame)
{
    m_queue.Push(std::move(frame));
}

HRESULT CFrameWriter::Finish()
{
    if (!m_hThread) return m_hrFirstFailure;
    m_queue.Finish();
    WaitForSingleObject(m_hThread.Get(), INFINITE);
    // With the handle cleared, a second Finish, such as the destructor's, returns the stored
    // result at once.
    m_hThread.Reset();
    return m_hrFirstFailure;
}

DWORD WINAPI CFrameWriter::WriterThread(void* pParameter)
{
    // The imaging component writes the PNG files.
    const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static_cast<CFrameWriter*>(pParameter)->WriteAll();
    if (SUCCEEDED(hrCom)) CoUninitialize();
    return 0;
}

void CFrameWriter::WriteAll()
{
    Frame frame;
    while (m_queue.Pop(&frame))
    {
        if (frame.bNewLayout) m_pOutput->SetLayout(frame.layout);
        const CDibImage* pInput = nullptr;
        std::string why;
        // An input that cannot be read is no failure: Take then gets null.
        if (m_pInputs && frame.inputIndex < m_pInputs->FrameCount()
            && SUCCEEDED(m_pInputs->Read(frame.inputIndex, &m_input, &why)))
            pInput = &m_input;
        const HRESULT hr = m_pOutput->Take(frame.inputIndex, frame.data.data(), static_cast<DWORD>(frame.data.size()),
                                           frame.time, frame.duration, frame.bDiscontinuity, pInput);
        if (FAILED(hr) && SUCCEEDED(m_hrFirstFailure)) m_hrFirstFailure = hr;
    }
}
