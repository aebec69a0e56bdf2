// The interfaces of the session's parts between source and sink: the tap
// shows the topology a synchronous transform and nothing of the transform
// behind it; the grabber's callback answers both forms of the sink's callback,
// and hands nothing on once disconnected, as the platform may still call it then.
#include "SampleGrabberCallback.h"
#include "TransformTap.h"

#include "support/ComponentDll.h"
#include "support/InterfaceAnswers.h"

#include "QxFVCallback.h"

#include <gtest/gtest.h>

#include <mfapi.h>

namespace
{
class NoHandler : public IGrabbedSampleHandler
{
public:
    HRESULT OnGrabbedSample(LONGLONG, LONGLONG, bool, const BYTE*, DWORD) override { return S_OK; }
};

class CountingHandler : public IGrabbedSampleHandler
{
public:
    HRESULT OnGrabbedSample(LONGLONG, LONGLONG, bool, const BYTE*, DWORD) override { return ++calls, S_OK; }
    int calls = 0;
};
}

TEST(SessionPartsInterfaces, TheTapAnswersIMFTransformOnly)
{
    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, ComponentDll::Instance().CreateTransform(pTransform.put()));
    CInputTimeline timeline;
    ComPtr<CTransformTap> pTap;
    ASSERT_EQ(S_OK, CTransformTap::Create(pTransform.Get(), &timeline, pTap.put()));
    ExpectInterfaces(pTap.Get(), { &IID_IMFTransform },
                     { &IID_IQxFVCallback, &IID_IDispatch, &IID_ISpecifyPropertyPages, &IID_IMFAttributes,
                       &IID_IMFGetService });
}

TEST(SessionPartsInterfaces, TheGrabberCallbackAnswersTheSinksCallbacks)
{
    NoHandler handler;
    ComPtr<CSampleGrabberCallback> pGrabber;
    ASSERT_EQ(S_OK, CSampleGrabberCallback::Create(&handler, pGrabber.put()));
    ExpectInterfaces(pGrabber.Get(),
                     { &IID_IMFSampleGrabberSinkCallback, &__uuidof(IMFSampleGrabberSinkCallback2),
                       &IID_IMFClockStateSink },
                     { &IID_IMFAsyncCallback, &IID_IMFMediaEventGenerator });
}

// The platform keeps the sink's callback after the session and the sink are
// shut down: a frame it hands over then must not reach a handler that is gone.
TEST(SessionPartsInterfaces, TheGrabberCallbackHandsNoFrameOnOnceDisconnected)
{
    CountingHandler handler;
    ComPtr<CSampleGrabberCallback> pGrabber;
    ASSERT_EQ(S_OK, CSampleGrabberCallback::Create(&handler, pGrabber.put()));
    const BYTE frame[4] = {};
    EXPECT_EQ(S_OK, pGrabber->OnProcessSample(MFMediaType_Video, 0, 0, 1, frame, sizeof(frame)));
    EXPECT_EQ(1, handler.calls);
    pGrabber->Disconnect();
    EXPECT_EQ(S_OK, pGrabber->OnProcessSample(MFMediaType_Video, 0, 0, 1, frame, sizeof(frame)));
    EXPECT_EQ(S_OK, pGrabber->OnProcessSampleEx(MFMediaType_Video, 0, 0, 1, frame, sizeof(frame), nullptr));
    EXPECT_EQ(1, handler.calls);
}
