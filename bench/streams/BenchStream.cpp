/*
 * Builds one benchmark stream and runs frames through its bound transform or through a hand-made
 * floor on separate buffers. Make has to succeed before either run method is called, because both
 * dereference what it sets up. MakeStreams does this for a whole set.
 */
#include "BenchStream.h"

#include "BenchOwnerThread.h"

#include <mferror.h>

#include <cstdio>

bool BenchStream::Make(const FrameSize& size, const FramePathMode& mode, BenchOwnerThread& owner)
{
    m_pMode = &mode;
    m_pOwner = &owner;
    // Auto-reset and initially unset, so a signal releases one wait and does not carry over into
    // the next round trip.
    m_hPong.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    DWORD cbFrame = 0;
    m_pTransform = MakeBenchTransform(size, &cbFrame, mode.bFlip);
    if (!m_pTransform) return false;
    BindFramePathMode(m_pTransform.Get(), mode, owner);
    m_pInput = MakeBenchSample(cbFrame);
    m_pOutput = MakeBenchSample(cbFrame);
    m_input = std::make_unique<BenchBlock>(cbFrame, 0x5A);
    m_output = std::make_unique<BenchBlock>(cbFrame, 0);
    // The floor works on the two blocks' memory, so they are made first.
    m_floor = std::make_unique<FrameFloor>(cbFrame, RowBytes(size), m_input->Data(), m_output->Data(), &owner);
    return m_pInput && m_pOutput && m_floor->IsValid() && m_hPong;
}

void BenchStream::RunFrames(int cFrames)
{
    for (int i = 0; i < cFrames; ++i)
    {
        double t = 0;
        const HRESULT hr = TimeOneFrame(m_pTransform.Get(), m_pInput.Get(), m_pOutput.Get(), &t);
        if (SUCCEEDED(hr)) ++m_cDelivered;
        else if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) ++m_cSkipped;
        else ++m_cFailed;
    }
}

void BenchStream::RunFloor(int cFrames)
{
    for (int i = 0; i < cFrames; ++i)
    {
        if (!m_pMode->bOwner)
        {
            // The frame number carries on from one call to the next; ResetCounts leaves it alone.
            m_pMode->floor(*m_floor, m_nFrame++);
            continue;
        }
        m_floor->In();
        m_pOwner->RoundTrip(m_hPong.Get());
        m_floor->OutKept();
    }
}

bool MakeStreams(int cStreams, const FrameSize& size, const FramePathMode& mode, BenchOwnerThread& owner,
                 std::vector<std::unique_ptr<BenchStream>>* pStreams)
{
    pStreams->clear();
    for (int k = 0; k < cStreams; ++k)
    {
        pStreams->push_back(std::make_unique<BenchStream>());
        if (!pStreams->back()->Make(size, mode, owner))
        {
            std::printf("  %7d (a stream could not be made)\n", cStreams);
            return false;
        }
        // The first frames make the transform's buffers.
        pStreams->back()->RunFrames(4);
        // Warm-up frames must not show up in the measured counts.
        pStreams->back()->ResetCounts();
    }
    return true;
}
