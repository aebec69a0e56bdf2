/*
 * Keeps time stamps sorted under a lock and finds the nearest by binary search.
 */
#include "InputTimeline.h"

#include <algorithm>

void CInputTimeline::Add(LONGLONG time)
{
    CAutoLock lock(m_cs);
    // Frames come in presentation order as a rule: the search is for the exception.
    if (m_times.empty() || m_times.back() <= time)
        m_times.push_back(time);
    else
        m_times.insert(std::upper_bound(m_times.begin(), m_times.end(), time), time);
}

UINT32 CInputTimeline::Count()
{
    CAutoLock lock(m_cs);
    return static_cast<UINT32>(m_times.size());
}

bool CInputTimeline::Find(LONGLONG time, UINT32* pIndex)
{
    CAutoLock lock(m_cs);
    if (m_times.empty()) return false;
    auto next = std::lower_bound(m_times.begin(), m_times.end(), time);
    // With times 0, 400 and 800, 500 gives index 1, the tie at 600 goes to the later frame, index
    // 2, and 900 gives the last.
    if (next == m_times.end() || (next != m_times.begin() && time - *(next - 1) < *next - time)) --next;
    *pIndex = static_cast<UINT32>(next - m_times.begin());
    return true;
}
