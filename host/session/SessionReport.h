#pragma once
// What a Media Session run did: the events it sent, by name, in order of
// first appearance, and how it ended.

#include "TopologyChain.h"

#include <windows.h>
#include <mfobjects.h>

#include <string>
#include <utility>
#include <vector>

class CSessionReport
{
public:
    void AddEvent(MediaEventType type);
    // "name xN, ..." in order of first appearance.
    std::string DescribeEvents() const;
    UINT32 Count(MediaEventType type) const;
    UINT32 TotalEvents() const { return m_total; }

    // The symbolic name of a media event type, or its number.
    static std::string EventName(MediaEventType type);

    HRESULT hrStatus = S_OK;      // the first failure the session reported
    std::string failedAt;         // the event or step that carried it
    // The end of presentation came, MESessionEnded never did: the host closed.
    bool bClosedWithoutEnded = false;
    // ... and the close the host asked for never came either: shut down.
    bool bShutWithoutClosed = false;
    // The host resolved the topology itself; no loader set the types.
    bool bResolvedByHost = false;
    // The topology as the loader resolved it (empty when it never was), read
    // when it was ready and again once the stream has ended (some platforms
    // set the transforms' types only once the session starts them).
    CTopologyChain chain;

private:
    std::vector<std::pair<MediaEventType, UINT32>> m_counts;
    UINT32 m_total = 0;
};
