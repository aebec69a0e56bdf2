#pragma once
// A small owner of a settings store: counts its notifications in a tally
// that outlives it, clears the change mark under the store lock as the
// transform's handler does, and can run one extra action at the end of its
// next notification (the action may even delete the recorder).

#include "mf/MyAttributes.h"
#include "util/ComPtr.h"

#include <functional>
#include <utility>
#include <vector>

struct ChangeTally
{
    LONG calls = 0;
    std::vector<DWORD> threads;
};

class ChangeRecorder : public MyAttributesCallback
{
public:
    ChangeRecorder(MyAttributes* pStore, ChangeTally& tally) : m_pStore(pStore), m_tally(tally)
    {
        m_pStore->SetCallback(this);
    }
    virtual ~ChangeRecorder() { m_pStore->SetCallback(nullptr); }

    void RunOnce(std::function<void()> action) { m_action = std::move(action); }

    HRESULT OnAttributesChanged() override
    {
        m_pStore->LockStore();
        ++m_tally.calls;
        m_tally.threads.push_back(GetCurrentThreadId());
        m_pStore->ClearChanged();
        m_pStore->UnlockStore();

        std::function<void()> action;
        action.swap(m_action);
        if (action) action();  // last: it may delete this recorder
        return S_OK;
    }

private:
    ComPtr<MyAttributes> m_pStore;
    ChangeTally& m_tally;
    std::function<void()> m_action;
};
