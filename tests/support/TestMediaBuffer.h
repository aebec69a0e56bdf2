#pragma once
// The IUnknown part of the media buffers that tests hand to the transform in
// place of the platform's own.

#include <mfobjects.h>

class TestMediaBuffer : public IMFMediaBuffer
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

protected:
    TestMediaBuffer() = default;
    virtual ~TestMediaBuffer() = default;

private:
    volatile LONG m_cRef = 1;
};
