#pragma once
// A queue of at most a given number of items between one thread that makes
// them and one that uses them: a frame decoded ahead of the session, or one
// waiting to be written, holds memory, so the maker waits while it is full.

#include <windows.h>

#include <deque>
#include <utility>

template <class T>
class CBoundedQueue
{
public:
    CBoundedQueue() = default;
    CBoundedQueue(const CBoundedQueue&) = delete;
    CBoundedQueue& operator=(const CBoundedQueue&) = delete;

    // Before the first Push.
    void SetCapacity(size_t capacity) { m_capacity = capacity ? capacity : 1; }

    // Waits while full; false (the item dropped) once the user has given up.
    bool Push(T item)
    {
        AcquireSRWLockExclusive(&m_lock);
        while (m_items.size() >= m_capacity && !m_bAbandoned) SleepConditionVariableSRW(&m_notFull, &m_lock, INFINITE, 0);
        const bool bTaken = !m_bAbandoned;
        if (bTaken) m_items.push_back(std::move(item));
        ReleaseSRWLockExclusive(&m_lock);
        WakeConditionVariable(&m_notEmpty);
        return bTaken;
    }

    // Waits for the next item; false once the maker has finished and all are taken.
    bool Pop(T* pItem)
    {
        AcquireSRWLockExclusive(&m_lock);
        while (m_items.empty() && !m_bFinished) SleepConditionVariableSRW(&m_notEmpty, &m_lock, INFINITE, 0);
        const bool bGot = !m_items.empty();
        if (bGot)
        {
            *pItem = std::move(m_items.front());
            m_items.pop_front();
        }
        ReleaseSRWLockExclusive(&m_lock);
        WakeConditionVariable(&m_notFull);
        return bGot;
    }

    enum class Take
    {
        Got,
        Empty,     // none yet
        Finished,  // none, and none will come
    };
    // Takes the next item without waiting.
    Take TryPop(T* pItem)
    {
        AcquireSRWLockExclusive(&m_lock);
        const Take result = !m_items.empty() ? Take::Got : m_bFinished ? Take::Finished : Take::Empty;
        if (result == Take::Got)
        {
            *pItem = std::move(m_items.front());
            m_items.pop_front();
        }
        ReleaseSRWLockExclusive(&m_lock);
        if (result == Take::Got) WakeConditionVariable(&m_notFull);
        return result;
    }

    // The maker: nothing more comes.
    void Finish()
    {
        AcquireSRWLockExclusive(&m_lock);
        m_bFinished = true;
        ReleaseSRWLockExclusive(&m_lock);
        WakeAllConditionVariable(&m_notEmpty);
    }

    // The user: nothing more is taken; a waiting maker returns.
    void Abandon()
    {
        AcquireSRWLockExclusive(&m_lock);
        m_bAbandoned = true;
        m_items.clear();
        ReleaseSRWLockExclusive(&m_lock);
        WakeAllConditionVariable(&m_notFull);
    }

private:
    size_t m_capacity = 1;
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_notFull = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE m_notEmpty = CONDITION_VARIABLE_INIT;
    std::deque<T> m_items;
    bool m_bFinished = false;
    bool m_bAbandoned = false;
};
