#pragma once
// The host's application callback: a COM object that the transform calls with
// every frame. It may draw into the frame and answers keep, drop or repeat
// by the frame's number (1 for the first call); it counts what it answered.

#include "picture/DibPalette.h"

#include "QxFVCallback.h"
#include "com/ComUnknown.h"

#include <windows.h>

#include <vector>

class CHostCallback : public ComUnknownOf<IQxVUserCallback2, IQxVUserCallback>
{
public:
    struct Settings
    {
        bool bDraw = false;
        UINT32 dropEvery = 0;    // 0: never
        UINT32 repeatEvery = 0;  // 0: never; a frame due for both is dropped
        UINT32 slowMs = 0;       // time each call takes at least
        CDibPalette palette;     // colours of 8-bit frames
    };

    // Read them once the calls have ended.
    struct Counts
    {
        LONG calls = 0;
        LONG kept = 0;
        LONG dropped = 0;
        LONG repeated = 0;
        LONG badFrames = 0;      // descriptions the callback could not use (answered OK, untouched)
        LONG otherThread = 0;    // calls on another thread than the expected one
        DWORD lastThreadId = 0;
        LONG width = 0, height = 0, bitCount = 0, size = 0, topDown = 0;  // the last frame's description
    };

    // One reference for the caller.
    static HRESULT Create(const Settings& settings, CHostCallback** ppCallback);

    // Calls should arrive on this thread; 0 accepts any. Set before binding.
    void ExpectThread(DWORD threadId) { m_expectedThreadId = threadId; }
    const Counts& GetCounts() const { return m_counts; }
    // What each call answered, in call order.
    const std::vector<LONG>& Answers() const { return m_answers; }

    // IQxVUserCallback: the frame's address as a 32-bit integer.
    STDMETHODIMP ReceiveProc(LONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;
    // IQxVUserCallback2: the address sign-extended to 64 bits.
    STDMETHODIMP ReceiveProc(LONGLONG pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                             LONG bTopDown) override;

private:
    explicit CHostCallback(const Settings& settings);
    ~CHostCallback() override = default;

    // The 32-bit form carries the whole address only where addresses are 32 bits.
    bool Offers(REFIID riid) const override { return riid != IID_IQxVUserCallback || sizeof(void*) == 4; }

    HRESULT OnFrame(BYTE* pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown);
    HRESULT Answer(BYTE* pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize, LONG bTopDown);

    Settings m_settings;
    DWORD m_expectedThreadId = 0;
    // The transform makes one call at a time; the main thread reads after the stream.
    Counts m_counts;
    std::vector<LONG> m_answers;
};
