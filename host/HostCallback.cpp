/*
 * Answers each frame that the transform hands over. Both ReceiveProc forms only turn the address
 * back into a pointer; OnFrame then calls Answer and records the result, which keeps one entry per
 * call in call order. Answer counts the call, picks drop, repeat or keep by the frame's number,
 * and paints only into kept frames.
 */
#include "HostCallback.h"

#include "picture/DibSurface.h"
#include "picture/FramePainter.h"

#include <cstdint>
#include <new>

HRESULT CHostCallback::Create(const Settings& settings, CHostCallback** ppCallback)
{
    if (!ppCallback) return E_POINTER;
    *ppCallback = new (std::nothrow) CHostCallback(settings);
    return *ppCallback ? S_OK : E_OUTOFMEMORY;
}

CHostCallback::CHostCallback(const Settings& settings) : m_settings(settings)
{
    // Builds the colour lookup now rather than inside the first call.
    m_settings.palette.Nearest(0, 0, 0);
}

STDMETHODIMP CHostCallback::ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                        LONG bTopDown)
{
    // Goes through ULONG so that an address from 0x80000000 up, negative as a LONG, is not
    // sign-extended where pointers are wider.
    BYTE* p = reinterpret_cast<BYTE*>(static_cast<uintptr_t>(static_cast<ULONG>(pData)));
    return OnFrame(p, lWidth, lHeight, lBitCount, lSize, bTopDown);
}

STDMETHODIMP CHostCallback::ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                        LONG bTopDown)
{
    BYTE* p = reinterpret_cast<BYTE*>(static_cast<uintptr_t>(pData));
    return OnFrame(p, lWidth, lHeight, lBitCount, lSize, bTopDown);
}

HRESULT CHostCallback::OnFrame(BYTE* pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown)
{
    HRESULT hr = Answer(pData, lWidth, lHeight, lBitCount, lSize, bTopDown);
    m_answers.push_back(hr);
    return hr;
}

HRESULT CHostCallback::Answer(BYTE* pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown)
{
    // Counting before use makes the first frame 1, so an interval of 3 hits frames 3, 6 and 9.
    const UINT32 frameNumber = static_cast<UINT32>(++m_counts.calls);
    m_counts.lastThreadId = GetCurrentThreadId();
    if (m_expectedThreadId && m_counts.lastThreadId != m_expectedThreadId) ++m_counts.otherThread;
    m_counts.width = lWidth;
    m_counts.height = lHeight;
    m_counts.bitCount = lBitCount;
    m_counts.size = lSize;
    m_counts.topDown = bTopDown;
    // Waits before the answer is chosen, so dropped and repeated frames take the time too.
    if (m_settings.slowMs) Sleep(m_settings.slowMs);

    // The zero test also keeps the modulo from dividing by zero. With drop 2 and repeat 3, frame 6
    // returns here and counts as dropped only.
    if (m_settings.dropEvery && frameNumber % m_settings.dropEvery == 0)
    {
        ++m_counts.dropped;
        return VDCALBK_ERR_DROP;
    }
    if (m_settings.repeatEvery && frameNumber % m_settings.repeatEvery == 0)
    {
        ++m_counts.repeated;
        return VDCALBK_ERR_DELIVERLASTFRAME;
    }
    ++m_counts.kept;
    if (!m_settings.bDraw) return VDCALBK_ERR_OK;

    // The description must cover the whole picture before anything is written.
    CDibSurface surface;
    // Signs are checked before the casts, which would turn a negative value into a huge one. A
    // refused frame counts as both kept and bad.
    if (lWidth <= 0 || lHeight <= 0 || lSize <= 0 || lBitCount <= 0
        || FAILED(surface.Attach(pData, static_cast<UINT64>(lSize), static_cast<UINT32>(lWidth),
                                 static_cast<UINT32>(lHeight), static_cast<UINT32>(lBitCount), bTopDown != 0,
                                 &m_settings.palette)))
    {
        ++m_counts.badFrames;
        return VDCALBK_ERR_OK;
    }
    CFramePainter::Paint(frameNumber, surface);
    return VDCALBK_ERR_OK;
}
