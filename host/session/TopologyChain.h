#pragma once
// The chain of a topology as the topology loader resolved it: each node from
// the source to the output, with the types it was given, for reports and tests.

#include <mfidl.h>

#include <string>
#include <vector>

struct ChainNode
{
    MF_TOPOLOGY_TYPE type = MF_TOPOLOGY_MAX;
    std::string name;        // "source", "video processor", "sample grabber", ...
    std::string inputType;   // "RGB32 320x240 bottom-up"; empty at a source
    std::string outputType;  // empty at the output
    IUnknown* pObject = nullptr;  // for comparison only; no reference
};

class CTopologyChain
{
public:
    // Walks from the first source node along output 0 of each node.
    HRESULT Read(IMFTopology* pTopology);
    // Reads the same topology again; a type known before and unreadable now is kept.
    HRESULT Update(IMFTopology* pTopology);

    const std::vector<ChainNode>& Nodes() const { return m_nodes; }
    // The node whose object is pObject, or null.
    const ChainNode* Find(IUnknown* pObject) const;
    // "source (H264) -> video processor (NV12 -> RGB32) -> ... -> sample grabber (RGB32)";
    // pOurs names the node of that object "callback transform".
    std::string Describe(IUnknown* pOurs = nullptr) const;

    // "RGB32 320x240 bottom-up", or the subtype's FOURCC for other formats.
    static std::string DescribeType(IMFMediaType* pType);
    // "RGB32", "NV12", ...
    static std::string SubtypeName(const GUID& subtype);

private:
    std::vector<ChainNode> m_nodes;
};
