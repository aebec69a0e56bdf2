// The host's application callback as the transform finds it: the 64-bit form
// everywhere, the 32-bit form only where it can carry a whole address.
#include "HostCallback.h"

#include "support/InterfaceAnswers.h"
#include "util/ComPtr.h"

#include <gtest/gtest.h>

TEST(HostCallback, AnswersThe32BitFormOnlyWhereAddressesAre32Bits)
{
    ComPtr<CHostCallback> pCallback;
    ASSERT_EQ(S_OK, CHostCallback::Create(CHostCallback::Settings(), pCallback.put()));
    IUnknown* pUnknown = static_cast<IQxVUserCallback2*>(pCallback.Get());
    if (sizeof(void*) == 4)
        ExpectInterfaces(pUnknown, { &IID_IQxVUserCallback2, &IID_IQxVUserCallback }, { &IID_IDispatch });
    else
        ExpectInterfaces(pUnknown, { &IID_IQxVUserCallback2 }, { &IID_IQxVUserCallback, &IID_IDispatch });
    EXPECT_EQ(1, pCallback->References());
}
