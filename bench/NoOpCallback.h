#pragma once
// An application callback that answers VDCALBK_ERR_OK and does nothing else.

#include "com/ComUnknown.h"
#include "QxFVCallback.h"

#include <windows.h>

class NoOpCallback : public ComUnknown<IQxVUserCallback>
{
public:
    STDMETHODIMP ReceiveProc(LONG, LONG, LONG, LONG, LONG, LONG) override { return S_OK; }

private:
    ~NoOpCallback() override = default;
};
