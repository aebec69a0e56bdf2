// The DLL's entry points, the class factory and the module's object count.
#include "QxFVCallback.h"
#include "support/ComponentDll.h"

#include <gtest/gtest.h>
#include <mftransform.h>

namespace
{
// The tests here share one ComponentDll instance, so the module's object count carries over from
// one to the next. A test must drop its references before it ends, or a later check for S_OK from
// CanUnloadNow fails.
const ComponentDll& Dll() { return ComponentDll::Instance(); }

ComPtr<IClassFactory> Factory()
{
    ComPtr<IClassFactory> pFactory;
    Dll().GetClassObject(CLSID_QxFVCallback, IID_IClassFactory, reinterpret_cast<void**>(pFactory.put()));
    return pFactory;
}

TEST(DllEntryPoints, ClassObjects)
{
    ASSERT_NE(nullptr, Dll().Handle());
    // Starts as a non-null value, so the null check after the two refused requests shows that the
    // DLL cleared it.
    void* pv = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, Dll().GetClassObject(IID_IUnknown, IID_IClassFactory, &pv));
    EXPECT_EQ(E_NOINTERFACE, Dll().GetClassObject(CLSID_QxFVCallback, IID_IMFTransform, &pv));
    EXPECT_EQ(nullptr, pv);
    EXPECT_EQ(S_OK, Dll().CanUnloadNow());

    ComPtr<IClassFactory> pFirst = Factory(), pSecond = Factory();
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_NE(pFirst.Get(), pSecond.Get());
    // A factory alone keeps the module loaded.
    EXPECT_EQ(S_FALSE, Dll().CanUnloadNow());

    ComPtr<IUnknown> pUnknown;
    EXPECT_EQ(S_OK, pFirst->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pUnknown.put())));
    EXPECT_EQ(E_NOINTERFACE, pFirst->QueryInterface(IID_IMFTransform, &pv));
    EXPECT_EQ(E_POINTER, pFirst->QueryInterface(IID_IUnknown, nullptr));
}

TEST(DllEntryPoints, LockServerHoldsTheModule)
{
    ComPtr<IClassFactory> pFactory = Factory();
    ASSERT_EQ(S_OK, pFactory->LockServer(TRUE));
    // With the factory gone only the lock holds the module. The unlock then comes from a second
    // factory, so the lock has to be counted for the module and not in the factory that took it.
    pFactory.Reset();
    EXPECT_EQ(S_FALSE, Dll().CanUnloadNow());
    pFactory = Factory();
    ASSERT_EQ(S_OK, pFactory->LockServer(FALSE));
    pFactory.Reset();
    EXPECT_EQ(S_OK, Dll().CanUnloadNow());
}

struct CreateCase
{
    const char* name;
    bool bOuter;
    const IID* pIid;
    HRESULT expected;
};

class CreateInstanceTest : public testing::TestWithParam<CreateCase> {};

TEST_P(CreateInstanceTest, ResultAndNoObjectLeftBehind)
{
    const CreateCase& c = GetParam();
    ComPtr<IClassFactory> pFactory = Factory();
    ComPtr<IUnknown> pOuter;
    // The outer object is just another factory's IUnknown; it only has to be non-null to ask for
    // aggregation.
    if (c.bOuter) Factory()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pOuter.put()));

    void* pv = nullptr;
    EXPECT_EQ(c.expected, pFactory->CreateInstance(pOuter.Get(), *c.pIid, &pv));
    // The factory and the outer object count too, so both go first. What CanUnloadNow reports
    // after that is the new object alone, or nothing when creation failed.
    pFactory.Reset();
    pOuter.Reset();
    if (SUCCEEDED(c.expected))
    {
        EXPECT_EQ(S_FALSE, Dll().CanUnloadNow());
        static_cast<IUnknown*>(pv)->Release();
    }
    EXPECT_EQ(S_OK, Dll().CanUnloadNow());
}

// With an outer object the answer depends on the interface: IUnknown gives CLASS_E_NOAGGREGATION,
// while IMFTransform is turned down earlier with E_NOINTERFACE.
const CreateCase kCreateCases[] = {
    { "Transform", false, &IID_IMFTransform, S_OK },
    { "Unknown", false, &IID_IUnknown, S_OK },
    { "InterfaceItLacks", false, &IID_IMFAttributes, E_NOINTERFACE },
    { "AggregatedUnknown", true, &IID_IUnknown, CLASS_E_NOAGGREGATION },
    { "AggregatedOther", true, &IID_IMFTransform, E_NOINTERFACE },
};

INSTANTIATE_TEST_SUITE_P(Factory, CreateInstanceTest, testing::ValuesIn(kCreateCases),
                         [](const testing::TestParamInfo<CreateCase>& info) { return info.param.name; });

TEST(DllEntryPoints, CreateInstanceWithoutOutPointer)
{
    EXPECT_EQ(E_POINTER, Factory()->CreateInstance(nullptr, IID_IMFTransform, nullptr));
}

TEST(DllEntryPoints, ObjectHoldsTheModuleUntilItsLastRelease)
{
    ComPtr<IMFTransform> pTransform;
    ASSERT_EQ(S_OK, Dll().CreateTransform(pTransform.put()));
    ComPtr<IUnknown> pUnknown;
    ASSERT_EQ(S_OK, pTransform->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pUnknown.put())));
    // Drops the first of two references to the same object; the one from QueryInterface must still
    // count.
    pTransform.Reset();
    EXPECT_EQ(S_FALSE, Dll().CanUnloadNow());
    pUnknown.Reset();
    EXPECT_EQ(S_OK, Dll().CanUnloadNow());
}
}
