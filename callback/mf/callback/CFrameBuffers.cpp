#include "callback/CFrameBuffers.h"

#include <cstring>
#include <mfapi.h>
#include <mferror.h>
#include <utility>

CFrameBuffers::Frame& CFrameBuffers::Frame::operator=(Frame&& other) noexcept
{
    // The old contents move into a local, whose destructor unlocks and releases them once the new
    // ones are in place.
    Frame old(std::move(*this));
    Swap(other);
    return *this;
}

CFrameBuffers::Frame::~Frame()
{
    if (pData) pBuffer->Unlock();
}

void CFrameBuffers::Frame::Swap(Frame& other) noexcept
{
    std::swap(pSample, other.pSample);
    std::swap(pBuffer, other.pBuffer);
    std::swap(pData, other.pData);
    std::swap(cbCapacity, other.cbCapacity);
    std::swap(bHandedOut, other.bHandedOut);
}

HRESULT CFrameBuffers::MakeFrame(DWORD cbCapacity, bool bZeroed, bool bPooled, Frame& out)
{
    Frame frame;
    HRESULT hr = MFCreateSample(frame.pSample.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = MakeBuffer(cbCapacity, bPooled, frame.pBuffer.put()))) return hr;
    DWORD cbMax = 0;
    if (FAILED(hr = frame.pBuffer->Lock(&frame.pData, &cbMax, nullptr)))
    {
        frame.pData = nullptr;
        return hr;
    }
    if (cbMax < cbCapacity) return E_UNEXPECTED;
    if (bZeroed)
    {
        std::memset(frame.pData, 0, cbCapacity);
        if (FAILED(hr = frame.pBuffer->SetCurrentLength(cbCapacity))) return hr;
    }
    if (FAILED(hr = frame.pSample->AddBuffer(frame.pBuffer.Get()))) return hr;
    frame.cbCapacity = cbCapacity;
    out = std::move(frame);
    return S_OK;
}

HRESULT CFrameBuffers::MakeBuffer(DWORD cbCapacity, bool bPooled, IMFMediaBuffer** ppBuffer)
{
    if (bPooled) return m_pool.Take(cbCapacity, m_placement, ppBuffer);
    if (m_placement == BufferPlacement::Anywhere) return MFCreateMemoryBuffer(cbCapacity, ppBuffer);
    CPoolBuffer* pBuffer = nullptr;
    const HRESULT hr = CPoolBuffer::Create(cbCapacity, m_placement, &pBuffer);
    *ppBuffer = pBuffer;
    return hr;
}

HRESULT CFrameBuffers::GetWorking(DWORD cbCapacity, bool bPooled, BufferPlacement placement, IMFSample** ppSample)
{
    if (!ppSample) return E_POINTER;
    m_placement = placement;
    const bool bMisplaced = placement == BufferPlacement::LowPreferred && !CLowAddressBlock::Fits(m_working.pData);
    if (m_working.pSample && (m_working.cbCapacity < cbCapacity || m_working.bHandedOut || bMisplaced))
        LetGoOfWorking();

    // Nothing marks a sample that stays private (the host's output carries
    // the discontinuity, and a sample handed out never comes back), so one
    // back from the rotation needs no clearing.
    if (!m_working.pSample)
    {
        const HRESULT hr = MakeFrame(cbCapacity, false, bPooled, m_working);
        if (FAILED(hr)) return hr;
    }
    m_working.pSample.CopyTo(ppSample);
    return S_OK;
}

void CFrameBuffers::KeepWorking()
{
    std::swap(m_working, m_last);
    if (m_working.bHandedOut) LetGoOfWorking();
}

HRESULT CFrameBuffers::HandOut(IMFSample* pFrame, IMFSample** ppSample)
{
    if (!ppSample) return E_POINTER;
    *ppSample = nullptr;
    Frame* pOwn = FrameOf(pFrame);
    if (!pOwn) return E_UNEXPECTED;
    if (!pOwn->bHandedOut)
    {
        pOwn->bHandedOut = true;
        pOwn->pSample.CopyTo(ppSample);
        return S_OK;
    }
    ComPtr<IMFSample> pSample;
    HRESULT hr = MFCreateSample(pSample.put());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = pSample->AddBuffer(pOwn->pBuffer.Get()))) return hr;
    *ppSample = pSample.Detach();
    return S_OK;
}

void CFrameBuffers::LetGoOfWorking()
{
    m_working = Frame();
}

void CFrameBuffers::LetGoOfFreeBuffers()
{
    m_pool.LetGoOfFree();
}

void CFrameBuffers::LetGoOfStreamBuffers()
{
    LetGoOfWorking();
    m_pool.LetGoOfAll();
}

HRESULT CFrameBuffers::GetLast(IMFSample** ppSample)
{
    if (!ppSample) return E_POINTER;
    if (!m_last.pSample)
    {
        if (!m_working.cbCapacity) return E_UNEXPECTED;
        const HRESULT hr = MakeFrame(m_working.cbCapacity, true, false, m_last);
        if (FAILED(hr)) return hr;
    }
    m_last.pSample.CopyTo(ppSample);
    return S_OK;
}

void CFrameBuffers::ForgetLast()
{
    m_last = Frame();
}

CFrameBuffers::Frame* CFrameBuffers::FrameOf(IMFSample* pSample)
{
    return const_cast<Frame*>(static_cast<const CFrameBuffers*>(this)->FrameOf(pSample));
}

const CFrameBuffers::Frame* CFrameBuffers::FrameOf(IMFSample* pSample) const
{
    if (!pSample) return nullptr;
    if (pSample == m_working.pSample.Get()) return &m_working;
    if (pSample == m_last.pSample.Get()) return &m_last;
    return nullptr;
}

IMFMediaBuffer* CFrameBuffers::BufferOf(IMFSample* pSample) const
{
    const Frame* pFrame = FrameOf(pSample);
    return pFrame ? pFrame->pBuffer.Get() : nullptr;
}

HRESULT CFrameBuffers::DataOf(IMFSample* pSample, DWORD cbFrame, BYTE** ppData) const
{
    const Frame* pFrame = FrameOf(pSample);
    if (!pFrame) return E_UNEXPECTED;
    if (cbFrame > pFrame->cbCapacity) return MF_E_BUFFERTOOSMALL;
    *ppData = pFrame->pData;
    return S_OK;
}

HRESULT CFrameBuffers::PlaneOf(IMFSample* pSample, UINT32 cbRow, UINT32 cRows, bool bTopDown,
                               FramePlane* pPlane) const
{
    const Frame* pFrame = FrameOf(pSample);
    if (!pFrame) return E_UNEXPECTED;
    // Widened before multiplying: 65536 rows of 65536 bytes would wrap to 0 in 32 bits and pass
    // the check.
    if (static_cast<UINT64>(cbRow) * cRows > pFrame->cbCapacity) return MF_E_BUFFERTOOSMALL;
    *pPlane = ContiguousPlane(pFrame->pData, cbRow, cRows, bTopDown);
    return S_OK;
}
