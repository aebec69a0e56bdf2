// A platform call of the shipped DLL fails once: the operation that made it
// returns a clean HRESULT, the same objects work again right after, and once
// they are released no handle, reference or module count is left behind.
#include "faults/FailingBuffer.h"
#include "faults/FaultPoint.h"
#include "support/ProcessHandles.h"
#include "transform/CMFTCallback.h"
#include "diagnostics/CTraceLog.h"
#include "diagnostics/CTraceLogLink.h"
#include "diagnostics/Trace.h"
#include "diagnostics/TraceFile.h"
#include "platform/MFPlatform.h"
#include "support/ComponentDll.h"
#include "support/EventWake.h"
#include "support/FramePush.h"
#include "support/MediaBuilders.h"
#include "support/OwnerThread.h"
#include "support/PrivateUserHive.h"
#include "support/TestCallback.h"

#include <gtest/gtest.h>
#include <mferror.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

namespace
{
const UINT32 kWidth = 8, kHeight = 4;
const DWORD kFrameBytes = kWidth * kHeight * 4;

// The objects one run works with; released in order at its end.
struct Session
{
    // The program's dispatchers wake their frames' threads by the event.
    std::unique_ptr<EventWake> pEventWake;
    std::unique_ptr<OwnerThread> pOwner;
    ComPtr<TestCallback> pCallback;
    ComPtr<IMFTransform> pTransform;
    ComPtr<IMFAttributes> pStore;
    bool bTracing = false;  // this program's trace switched on to a file
    WCHAR wszTraceFile[MAX_PATH] = {};

    ~Session()
    {
        if (bTracing)
        {
            g_dwTraceFlags = 0x10;
            if (CTraceLog* pLog = TheTraceLogLink().Logger()) pLog->Flush(false);
            DeleteFileW(wszTraceFile);
        }
        if (pStore && pOwner) pOwner->Run([&] { pStore->DeleteItem(VDCALBK_ATTR_RECEIVEPROCOBJ); });
        pStore.Reset();
        pTransform.Reset();
        pOwner.reset();  // ends the owning thread, and its window with it
    }
};

enum class Module { Dll, Program };

HRESULT Create(Session& s, Module module)
{
    s.pTransform.Reset();
    s.pStore.Reset();
    HRESULT hr = module == Module::Dll
                     ? ComponentDll::Instance().CreateTransform(s.pTransform.put())
                     : CMFTCallback::CreateInstance(nullptr, IID_IMFTransform, reinterpret_cast<void**>(s.pTransform.put()));
    if (FAILED(hr)) return hr;
    return s.pTransform->GetAttributes(s.pStore.put());
}

// Input rows bottom first, output top first: the stage flips every frame.
HRESULT Negotiate(Session& s)
{
    HRESULT hr = s.pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight).Get(), 0);
    if (FAILED(hr)) return hr;
    return s.pTransform->SetOutputType(
        0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight, RowOrder::TopDown).Get(), 0);
}

HRESULT Frame(Session& s, IMFSample* pInput)
{
    return PushFrame(s.pTransform.Get(), pInput, MakeEmptySample(kFrameBytes).Get());
}

HRESULT Frame(Session& s) { return Frame(s, MakeSample(PatternBytes(kFrameBytes, 5)).Get()); }

// Binds on the owning thread (calls handed over to it) or on this one
// (called on the streaming thread).
HRESULT BindIn(Session& s, UINT32 bCallInSameThread)
{
    HRESULT hr = E_FAIL;
    auto bind = [&] {
        hr = s.pStore->SetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, bCallInSameThread);
        if (SUCCEEDED(hr)) hr = s.pStore->SetUnknown(VDCALBK_ATTR_RECEIVEPROCOBJ, s.pCallback->Unknown());
    };
    if (s.pOwner) s.pOwner->Run(bind);
    else bind();
    return hr;
}

HRESULT Bind(Session& s) { return BindIn(s, s.pOwner ? 1 : 0); }

// Bound on the owning thread, called on the frame's thread.
HRESULT BindForStreaming(Session& s) { return BindIn(s, 0); }

HRESULT Unbind(Session& s)
{
    HRESULT hr = E_FAIL;
    auto unbind = [&] { hr = s.pStore->SetUINT32(VDCALBK_ATTR_RECEIVEPROCOBJ, 0); };
    if (s.pOwner) s.pOwner->Run(unbind);
    else unbind();
    return hr;
}

// The first step, then the second unless the first failed.
template <HRESULT (*pfnFirst)(Session&), HRESULT (*pfnThen)(Session&)>
HRESULT Then(Session& s)
{
    HRESULT hr = pfnFirst(s);
    return SUCCEEDED(hr) ? pfnThen(s) : hr;
}

// The frame reached the callback, on this thread unless handed to an owner.
HRESULT CalledFrame(Session& s)
{
    const size_t cBefore = s.pCallback->CallCount();
    HRESULT hr = Frame(s);
    if (hr != S_OK) return hr;
    const std::vector<CallRecord> calls = s.pCallback->Calls();
    if (calls.size() != cBefore + 1) return E_UNEXPECTED;
    const bool bHandedOver = calls.back().dwThreadId != GetCurrentThreadId();
    UINT32 bCallInSameThread = 1;
    s.pStore->GetUINT32(VDCALBK_ATTR_CALLINSAMETHREAD, &bCallInSameThread);
    return bHandedOver == (s.pOwner && bCallInSameThread) ? S_OK : E_UNEXPECTED;
}

// Verbose lines to the file: each call appends to the logger's memory.
HRESULT CreateTracing(Session& s)
{
    HRESULT hr = Create(s, Module::Program);
    if (FAILED(hr)) return hr;
    WCHAR wszTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, wszTemp);
    if (!GetTempFileNameW(wszTemp, L"qxf", 0, s.wszTraceFile)) return E_FAIL;
    if (FAILED(hr = SetTraceFileForTesting(s.wszTraceFile))) return hr;
    s.bTracing = true;
    g_dwTraceFlags = TRACE_ENABLE | TRACE_VERBOSE | TRACE_FILE;
    return S_OK;
}

HRESULT TracedCall(Session& s)
{
    HRESULT hr = s.pTransform->SetInputType(0, MakeVideoType(MFVideoFormat_RGB32, kWidth, kHeight).Get(), 0);
    if (CTraceLog* pLog = TheTraceLogLink().Logger()) pLog->Flush(false);  // the next line allocates again
    return hr;
}

HRESULT Save(Session& s)
{
    return static_cast<CMFTCallback*>(s.pTransform.Get())->SaveAttributes();
}

// What a run does: the steps before the fault, the step that meets it, and
// the step that shows the same objects work again.
struct Scenario
{
    const char* name;
    Module module;
    bool bOwnerThread;
    HRESULT (*pfnPrepare)(Session&);
    HRESULT (*pfnFaulted)(Session&);
    HRESULT (*pfnAgain)(Session&);
};

HRESULT Nothing(Session&) { return S_OK; }
HRESULT CreateDll(Session& s) { return Create(s, Module::Dll); }
HRESULT CreateProgram(Session& s) { return Create(s, Module::Program); }
HRESULT FailingInputFrame(Session& s) { return Frame(s, FailingBuffer::CreateSample(kFrameBytes, 7).Get()); }

// The event is made only where the system cannot wait on an address: the
// program's copy of the component is made to use it.
HRESULT CreateWithEvent(Session& s)
{
    s.pEventWake.reset(new EventWake());
    return CreateProgram(s);
}

HRESULT CreateNegotiated(Session& s) { return Then<&CreateDll, &Negotiate>(s); }
HRESULT CreateNegotiatedWithEvent(Session& s) { return Then<&CreateWithEvent, &Negotiate>(s); }
HRESULT CreateBound(Session& s) { return Then<&CreateNegotiated, &Bind>(s); }
HRESULT BindThenFrame(Session& s) { return Then<&Bind, &Frame>(s); }
HRESULT BindForStreamingThenFrame(Session& s) { return Then<&BindForStreaming, &CalledFrame>(s); }
HRESULT RebindThenFrame(Session& s) { return Then<&Then<&Unbind, &Bind>, &CalledFrame>(s); }

const Scenario kConstruct = { "construct", Module::Dll, false, &Nothing, &CreateDll, &CreateDll };
const Scenario kNegotiate = { "negotiate", Module::Dll, false, &CreateDll, &Negotiate, &Negotiate };
const Scenario kFrame = { "frame", Module::Dll, false, &CreateBound, &Frame, &CalledFrame };
const Scenario kFailingBuffer = { "frame", Module::Dll, false, &CreateBound, &FailingInputFrame, &CalledFrame };
const Scenario kBindOnOwner = { "bind", Module::Dll, true, &CreateNegotiated, &BindThenFrame, &RebindThenFrame };
const Scenario kBindForStreaming = { "bind for the streaming thread", Module::Dll, true, &CreateNegotiated,
                                     &BindForStreamingThenFrame, &RebindThenFrame };
const Scenario kBindOnOwnerWithEvent = { "bind", Module::Program, true, &CreateNegotiatedWithEvent, &BindThenFrame,
                                         &RebindThenFrame };
const Scenario kBindForStreamingWithEvent = { "bind for the streaming thread", Module::Program, true,
                                              &CreateNegotiatedWithEvent, &BindForStreamingThenFrame, &RebindThenFrame };
const Scenario kHandOff = { "hand-off", Module::Dll, true, &CreateBound, &Frame, &CalledFrame };
const Scenario kSave = { "save", Module::Program, false, &CreateProgram, &Save, &Save };
const Scenario kTraced = { "traced call", Module::Program, false, &CreateTracing, &TracedCall, &TracedCall };

struct FaultCase
{
    const char* name;
    const char* pszFunction;  // nullptr: the fault is in the host's buffer
    const Scenario* pScenario;
    bool bAnyResult;          // the operation may succeed despite the fault
    HRESULT hrFaulted;        // otherwise its result
    LONG cFailures = 1;       // calls that fail in a row
};

class FaultTest : public testing::TestWithParam<FaultCase>
{
protected:
    // One run: prepared, faulted, used again, released.
    void Run(bool bArm)
    {
        const FaultCase& c = GetParam();
        const Scenario& scenario = *c.pScenario;
        ComPtr<TestCallback> pCallback = TestCallback::Create();
        {
            Session s;
            s.pCallback = pCallback;
            if (scenario.bOwnerThread) s.pOwner.reset(new OwnerThread());
            ASSERT_EQ(S_OK, scenario.pfnPrepare(s)) << scenario.name;

            std::unique_ptr<FaultInjection> pFault;
            if (c.pszFunction)
            {
                FaultPoint* pPoint = FindFaultPoint(c.pszFunction);
                ASSERT_NE(nullptr, pPoint);
                const HMODULE hModule = scenario.module == Module::Dll ? ComponentDll::Instance().Handle()
                                                                       : GetModuleHandleA(nullptr);
                pFault.reset(new FaultInjection(hModule, *pPoint));
                ASSERT_TRUE(pFault->IsActive()) << "no import of " << c.pszFunction;
                // Work on the owner thread may fail there (in the program,
                // whose test code calls the platform on this thread too, only
                // there); everything else fails only on the thread that runs
                // the operation.
                DWORD dwFailing = GetCurrentThreadId();
                if (scenario.bOwnerThread) dwFailing = scenario.module == Module::Dll ? 0 : s.pOwner->ThreadId();
                if (bArm) pFault->Arm(dwFailing, c.cFailures);
            }
            const HRESULT hr = scenario.pfnFaulted(s);
            if (pFault)
            {
                if (bArm) { EXPECT_TRUE(pFault->Fired()) << scenario.name << " never called " << c.pszFunction; }
                pFault->Disarm();
            }
            if (bArm && !c.bAnyResult) { EXPECT_EQ(c.hrFaulted, hr) << scenario.name; }
            EXPECT_EQ(S_OK, scenario.pfnAgain(s)) << scenario.name << " again";
        }
        pCallback->AddRef();
        EXPECT_EQ(1u, pCallback->Release()) << "the callback object is still referenced";
        if (scenario.module == Module::Dll) { EXPECT_EQ(S_OK, ComponentDll::Instance().CanUnloadNow()); }
    }

    PrivateUserHive m_hive;
};

TEST_P(FaultTest, CleanResultUsableObjectNothingLeft)
{
    ASSERT_TRUE(m_hive.IsActive());
    // The format block comes from the component's own conversion only where
    // the platform lacks one; the platform's allocates inside mfplat.
    if (GetParam().pszFunction && std::strcmp(GetParam().pszFunction, "CoTaskMemAlloc") == 0 && !Platform::IsWineBefore9())
        GTEST_SKIP() << "the platform's own conversion makes the format block";
    // The first failure may set up what a process keeps once (the first
    // exception thrown inside the allocator takes two handles for good).
    Run(true);
    const LONG cHandles = ProcessHandleCount();
    Run(true);
    Run(false);
    EXPECT_EQ(cHandles, ProcessHandleCount());
}

const HRESULT kSkipped = MF_E_TRANSFORM_NEED_MORE_INPUT;
const HRESULT kAccessDenied = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
const HRESULT kNoMemory = HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);

const FaultCase kFaults[] = {
    { "MFCreateSample", "MFCreateSample", &kFrame, false, E_OUTOFMEMORY },
    { "MFCreateMemoryBuffer", "MFCreateMemoryBuffer", &kFrame, false, E_OUTOFMEMORY },
    { "BufferLock", nullptr, &kFailingBuffer, false, E_OUTOFMEMORY },
    { "CoTaskMemAlloc", "CoTaskMemAlloc", &kNegotiate, false, E_OUTOFMEMORY },
    // No call can be handed to the owner: the bind says so; one for the
    // streaming thread works without the owner's window or event.
    { "CreateEventA", "CreateEventA", &kBindOnOwnerWithEvent, false, kNoMemory },
    { "CreateEventAStreaming", "CreateEventA", &kBindForStreamingWithEvent, false, S_OK },
    { "CreateWindowExA", "CreateWindowExA", &kBindOnOwner, false, kNoMemory },
    { "CreateWindowExAStreaming", "CreateWindowExA", &kBindForStreaming, false, S_OK },
    // A hand-off whose message cannot be posted is a call that can never be
    // handled: its frame is skipped, and the dispatcher lets go of the call
    // (its sample, reference and module count), so the next frame runs again.
    { "PostMessageA", "PostMessageA", &kHandOff, false, kSkipped },
    { "RegOpenKeyExA", "RegOpenKeyExA", &kConstruct, false, S_OK },
    // A transform without its settings store could be neither bound nor
    // configured: it is not made at all.
    { "MFCreateAttributesOnConstruction", "MFCreateAttributes", &kConstruct, false, E_OUTOFMEMORY },
    { "RegCreateKeyExA", "RegCreateKeyExA", &kSave, false, kAccessDenied },
    { "RegSetValueExA", "RegSetValueExA", &kSave, false, kAccessDenied },
    { "HeapAllocOfTheTraceLogger", "HeapAlloc", &kTraced, false, S_OK },
    { "HeapOnConstruction", "malloc", &kConstruct, false, E_OUTOFMEMORY },
    { "HeapOnBinding", "malloc", &kBindOnOwner, true, S_OK },
    { "HeapOnSave", "malloc", &kSave, false, E_OUTOFMEMORY },
};

INSTANTIATE_TEST_SUITE_P(Calls, FaultTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The count that the test above compares sees every handle this process
// opens and closes, one closed between others too.
TEST(ProcessHandleCount, FollowsHandlesOpenedAndClosed)
{
    const LONG cBefore = ProcessHandleCount();
    HANDLE events[3] = {};
    for (HANDLE& hEvent : events)
    {
        hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(nullptr, hEvent);
    }
    EXPECT_EQ(cBefore + 3, ProcessHandleCount());
    CloseHandle(events[1]);
    EXPECT_EQ(cBefore + 2, ProcessHandleCount());
    CloseHandle(events[0]);
    CloseHandle(events[2]);
    EXPECT_EQ(cBefore, ProcessHandleCount());
}

// A bind that leaves the callback unable to run says so: the setter fails,
// the trace says why, and a frame for the owner is skipped without a call.
// The streaming thread still calls it, and asking for the owner's thread
// again fails the same way.
TEST(FailingBind, SaysWhyAndTheStreamingThreadStillCalls)
{
    PrivateUserHive hive;
    ASSERT_TRUE(hive.IsActive());
    ComPtr<TestCallback> pCallback = TestCallback::Create();
    Session s;
    s.pCallback = pCallback;
    s.pOwner.reset(new OwnerThread());
    ASSERT_EQ(S_OK, CreateTracing(s));
    ASSERT_EQ(S_OK, Negotiate(s));
    ComPtr<IQxFVCallback> pAutomation;
    ASSERT_EQ(S_OK, s.pTransform->QueryInterface(IID_IQxFVCallback, reinterpret_cast<void**>(pAutomation.put())));

    FaultInjection fault(GetModuleHandleA(nullptr), *FindFaultPoint("CreateWindowExA"));
    ASSERT_TRUE(fault.IsActive());
    fault.Arm(s.pOwner->ThreadId());
    HRESULT hrBind = E_UNEXPECTED;
    s.pOwner->Run([&] { hrBind = pAutomation->put_ReceiveProcObj(pCallback->Unknown()); });
    EXPECT_TRUE(fault.Fired());
    fault.Disarm();
    EXPECT_EQ(kNoMemory, hrBind);
    EXPECT_EQ(kSkipped, Frame(s));
    EXPECT_EQ(0u, pCallback->CallCount());

    EXPECT_EQ(S_OK, pAutomation->put_CallInSameThread(VARIANT_FALSE));
    EXPECT_EQ(S_OK, CalledFrame(s)) << "called on the streaming thread";
    EXPECT_EQ(kNoMemory, pAutomation->put_CallInSameThread(VARIANT_TRUE));
    EXPECT_EQ(kSkipped, Frame(s));

    if (CTraceLog* pLog = TheTraceLogLink().Logger()) pLog->Flush(false);
    std::ifstream file(s.wszTraceFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("cannot be called on its owning thread: its hidden window could not be made"))
        << text;
    pAutomation.Reset();
}
}
