#pragma once
// An application callback for the frame-path benchmark: answers from a
// repeating script (keep, drop or repeat), and optionally reads every row of
// the frame first, as a callback that analyses the picture does.

#include "com/ComUnknown.h"
#include "QxFVCallback.h"

#include <vector>
#include <windows.h>

class BenchCallback : public ComUnknown<IQxVUserCallback>
{
public:
    BenchCallback(std::vector<HRESULT> answers, bool bReadFrame)
        : m_answers(std::move(answers)), m_bReadFrame(bReadFrame) {}

    STDMETHODIMP ReceiveProc(LONG pData, LONG, LONG, LONG, LONG lSize, LONG) override
    {
        if (m_bReadFrame) ReadFrame(reinterpret_cast<const BYTE*>(static_cast<INT_PTR>(pData)), lSize);
        const HRESULT hr = m_answers[m_nCall % m_answers.size()];
        ++m_nCall;
        return hr;
    }

    // Touches every byte the way a row-by-row analysis would; the sum keeps
    // the compiler from skipping the reads.
    static void ReadFrame(const BYTE* pFrame, LONG cb)
    {
        const UINT32* p = reinterpret_cast<const UINT32*>(pFrame);
        UINT32 sum = 0;
        for (LONG i = 0; i < cb / 4; ++i) sum += p[i];
        s_sink += sum;
    }

private:
    ~BenchCallback() override = default;
    std::vector<HRESULT> m_answers;
    bool m_bReadFrame;
    size_t m_nCall = 0;
    static inline volatile UINT32 s_sink = 0;
};
