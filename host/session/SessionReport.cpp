/*
 * Counts a session's events by type and turns the counts into text for the printed summary.
 * AddEvent fills the list that Count and DescribeEvents read. Nothing here locks, so the report
 * must be read only after the session thread has ended.
 */
#include "SessionReport.h"

namespace
{
// Inside the methods of CSessionReport the name EventName means the static method, not this
// struct, so the loop there takes its entries by auto.
struct EventName
{
    MediaEventType type;
    const char* pszName;
};

// The events a session run is expected to show.
const EventName kEventNames[] = {
    { MESessionTopologySet, "MESessionTopologySet" },
    { MESessionTopologiesCleared, "MESessionTopologiesCleared" },
    { MESessionStarted, "MESessionStarted" },
    { MESessionPaused, "MESessionPaused" },
    { MESessionStopped, "MESessionStopped" },
    { MESessionClosed, "MESessionClosed" },
    { MESessionEnded, "MESessionEnded" },
    { MESessionRateChanged, "MESessionRateChanged" },
    { MESessionCapabilitiesChanged, "MESessionCapabilitiesChanged" },
    { MESessionTopologyStatus, "MESessionTopologyStatus" },
    { MESessionNotifyPresentationTime, "MESessionNotifyPresentationTime" },
    { MESessionStreamSinkFormatChanged, "MESessionStreamSinkFormatChanged" },
    { MEEndOfPresentation, "MEEndOfPresentation" },
    { MEError, "MEError" },
    { MENonFatalError, "MENonFatalError" },
};
}

void CSessionReport::AddEvent(MediaEventType type)
{
    ++m_total;
    for (auto& entry : m_counts)
    {
        if (entry.first != type) continue;
        ++entry.second;
        return;
    }
    // New types go to the end, which keeps the list in order of first appearance.
    m_counts.emplace_back(type, 1);
}

UINT32 CSessionReport::Count(MediaEventType type) const
{
    for (const auto& entry : m_counts)
        if (entry.first == type) return entry.second;
    return 0;
}

std::string CSessionReport::EventName(MediaEventType type)
{
    for (const auto& entry : kEventNames)
        if (entry.type == type) return entry.pszName;
    // A type outside the table still shows up, as "event " and its number.
    return "event " + std::to_string(type);
}

std::string CSessionReport::DescribeEvents() const
{
    std::string text;
    for (const auto& entry : m_counts)
    {
        if (!text.empty()) text += ", ";
        text += EventName(entry.first);
        // One MESessionStarted followed by three MESessionTopologyStatus reads "MESessionStarted,
        // MESessionTopologyStatus x3".
        if (entry.second > 1) text += " x" + std::to_string(entry.second);
    }
    return text;
}
