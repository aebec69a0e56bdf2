#pragma once
// An owner whose notification waits at a gate, so a test can destroy the
// owner on another thread while the notification is still running. The gate
// and what it records belong to the test, so they outlive the owner.

#include "mf/MyAttributes.h"
#include "util/ComPtr.h"

#include <atomic>
#include <future>

struct NotificationGate
{
    std::promise<void> entered;
    std::promise<void> open;
    std::atomic<bool> bHandlerDone{false};
    // Whether the notification had returned when the owner had cut its link.
    std::atomic<bool> bHandlerDoneAtCut{false};
};

class GatedOwner : public MyAttributesCallback
{
public:
    GatedOwner(MyAttributes* pStore, NotificationGate& gate)
        : m_pStore(pStore), m_gate(gate), m_open(gate.open.get_future().share())
    {
        m_pStore->SetCallback(this);
    }
    virtual ~GatedOwner()
    {
        m_pStore->SetCallback(nullptr);
        m_gate.bHandlerDoneAtCut = m_gate.bHandlerDone.load();
    }

    HRESULT OnAttributesChanged() override
    {
        NotificationGate& gate = m_gate;
        std::shared_future<void> open = m_open;
        gate.entered.set_value();
        open.wait();
        gate.bHandlerDone = true;
        return S_OK;
    }

private:
    ComPtr<MyAttributes> m_pStore;
    NotificationGate& m_gate;
    std::shared_future<void> m_open;
};
