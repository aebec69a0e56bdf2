#pragma once
// An application callback for the frame-path benchmark: answers from a
// repeating script (keep, drop or repeat), and optionally reads every row of
// the frame first, as a callback that analyses the picture does.

#include "QxFVCallback.h"

#include <vector>
#include <windows.h>

class BenchCallback : public IQxVUserCallback
{
public:
    BenchCallback(std::vector<HRESULT> answers, bool bReadFrame)
        : m_answers(std::move(answers)), m_bReadFrame(bReadFrame) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IQxVUserCallback) return E_NOINTERFACE;
        *ppv = static_cast<IQxVUserCallback*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG cRef = InterlockedDecrement(&m_cRef);
        if (cRef == 0) delete this;
        return static_cast<ULONG>(cRef);
    }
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
    virtual ~BenchCallback() = default;
    volatile LONG m_cRef = 1;
    std::vector<HRESULT> m_answers;
    bool m_bReadFrame;
    size_t m_nCall = 0;
    static inline volatile UINT32 s_sink = 0;
};
