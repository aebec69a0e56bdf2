/*
 * Reads a topology into a list of nodes with their names and media types, and describes that list
 * as one line of text. Read walks from the first source node along output 0 and has ReadNode fill
 * in each entry. Update reads again later and merges the result with what was known before. Find
 * and Describe recognise a caller's object by its COM identity, which is stored for comparison
 * only.
 */
#include "TopologyChain.h"

#include "util/ComPtr.h"

#include <mfapi.h>
#include <mferror.h>
#include <mftransform.h>

#include <cstdio>

namespace
{
struct KnownClass
{
    GUID clsid;
    const char* pszName;
};
// The platform's converters and decoders a loader may add.
const KnownClass kKnownClasses[] = {
    { { 0x88753b26, 0x5b24, 0x49bd, { 0xb2, 0xe7, 0x0c, 0x44, 0x5c, 0x78, 0xc9, 0x82 } }, "video processor" },
    { { 0x98230571, 0x0087, 0x4204, { 0xb0, 0x20, 0x32, 0x82, 0x53, 0x8e, 0x57, 0xd3 } }, "color converter" },
    { { 0x62ce7e72, 0x4c71, 0x4d20, { 0xb1, 0x5d, 0x45, 0x28, 0x31, 0xa8, 0x7d, 0x9d } }, "H.264 decoder" },
    { { 0x82d353df, 0x90bd, 0x4382, { 0x8b, 0xc2, 0x3f, 0x61, 0x92, 0xb7, 0x6e, 0x34 } }, "WMV decoder" },
};

// The name comes from the class id stored on the node. A node without one, or with a class not in
// the table, is called "transform".
std::string TransformName(IMFTopologyNode* pNode)
{
    GUID clsid = GUID_NULL;
    if (SUCCEEDED(pNode->GetGUID(MF_TOPONODE_TRANSFORM_OBJECTID, &clsid)))
        for (const KnownClass& known : kKnownClasses)
            if (known.clsid == clsid) return known.pszName;
    return "transform";
}

// Update compares against this text to tell a type that could not be read from a side the node
// does not have, which stays empty.
const char* const kNoType = "(no type)";

// Takes the result of the calls that led to the type, so a failure anywhere along them ends in the
// same "(no type)".
std::string CurrentType(HRESULT hr, IMFMediaType* pType)
{
    return SUCCEEDED(hr) && pType ? CTopologyChain::DescribeType(pType) : std::string(kNoType);
}

void ReadNode(IMFTopologyNode* pNode, ChainNode* pOut)
{
    pNode->GetNodeType(&pOut->type);
    ComPtr<IUnknown> pObject, pIdentity;
    pNode->GetObject(pObject.put());
    // COM returns the same IUnknown pointer for an object whichever interface it is asked through,
    // so this pointer can be compared with one obtained elsewhere. The entry holds no reference to
    // it.
    if (pObject) pObject->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pIdentity.put()));
    pOut->pObject = pIdentity.Get();
    switch (pOut->type)
    {
    case MF_TOPOLOGY_SOURCESTREAM_NODE:
    {
        pOut->name = "source";
        ComPtr<IMFStreamDescriptor> pStream;
        ComPtr<IMFMediaTypeHandler> pHandler;
        ComPtr<IMFMediaType> pType;
        HRESULT hr = pNode->GetUnknown(MF_TOPONODE_STREAM_DESCRIPTOR, IID_IMFStreamDescriptor,
                                       reinterpret_cast<void**>(pStream.put()));
        if (SUCCEEDED(hr)) hr = pStream->GetMediaTypeHandler(pHandler.put());
        if (SUCCEEDED(hr)) hr = pHandler->GetCurrentMediaType(pType.put());
        // A source has no input side; inputType stays empty and Describe leaves it out.
        pOut->outputType = CurrentType(hr, pType.Get());
        break;
    }
    case MF_TOPOLOGY_TRANSFORM_NODE:
    {
        pOut->name = TransformName(pNode);
        ComPtr<IMFTransform> pTransform;
        // A node whose object is not a transform keeps both types empty, not "(no type)".
        if (!pObject || FAILED(pObject->QueryInterface(IID_IMFTransform, reinterpret_cast<void**>(pTransform.put()))))
            break;
        ComPtr<IMFMediaType> pIn, pOutType;
        HRESULT hr = pTransform->GetInputCurrentType(0, pIn.put());
        pOut->inputType = CurrentType(hr, pIn.Get());
        hr = pTransform->GetOutputCurrentType(0, pOutType.put());
        pOut->outputType = CurrentType(hr, pOutType.Get());
        break;
    }
    case MF_TOPOLOGY_OUTPUT_NODE:
    {
        pOut->name = "sample grabber";
        ComPtr<IMFStreamSink> pSink;
        ComPtr<IMFMediaTypeHandler> pHandler;
        ComPtr<IMFMediaType> pType;
        // An output node may hold an activation object instead of a stream sink. The query then
        // fails and the type reads "(no type)".
        HRESULT hr = pObject ? pObject->QueryInterface(IID_IMFStreamSink, reinterpret_cast<void**>(pSink.put())) : E_POINTER;
        if (SUCCEEDED(hr)) hr = pSink->GetMediaTypeHandler(pHandler.put());
        if (SUCCEEDED(hr)) hr = pHandler->GetCurrentMediaType(pType.put());
        pOut->inputType = CurrentType(hr, pType.Get());
        break;
    }
    default:
        pOut->name = "node";
        break;
    }
}
}

std::string CTopologyChain::SubtypeName(const GUID& subtype)
{
    struct Named
    {
        const GUID* pSubtype;
        const char* pszName;
    };
    static const Named kNames[] = {
        { &MFVideoFormat_RGB32, "RGB32" }, { &MFVideoFormat_ARGB32, "ARGB32" }, { &MFVideoFormat_RGB24, "RGB24" },
        { &MFVideoFormat_RGB555, "RGB555" }, { &MFVideoFormat_RGB565, "RGB565" }, { &MFVideoFormat_RGB8, "RGB8" },
    };
    for (const Named& named : kNames)
        if (*named.pSubtype == subtype) return named.pszName;
    // The other video subtypes are a FOURCC in the first field.
    std::string fourcc;
    // The lowest byte is the first letter: 0x3231564E gives 4E 56 31 32, which is "NV12". Bytes
    // that are not printable ASCII become '?'.
    for (int i = 0; i < 4; ++i)
    {
        const char c = static_cast<char>((subtype.Data1 >> (8 * i)) & 0xff);
        fourcc += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return fourcc;
}

// Gives text such as "RGB32 640x480 bottom-up". A size or stride the type lacks is left out, and
// the sign of the stride decides the row order. pType must not be null; CurrentType checks that
// before calling.
std::string CTopologyChain::DescribeType(IMFMediaType* pType)
{
    GUID subtype = GUID_NULL;
    pType->GetGUID(MF_MT_SUBTYPE, &subtype);
    std::string text = SubtypeName(subtype);
    UINT32 width = 0, height = 0, stride = 0;
    if (SUCCEEDED(MFGetAttributeSize(pType, MF_MT_FRAME_SIZE, &width, &height)))
        text += " " + std::to_string(width) + "x" + std::to_string(height);
    if (SUCCEEDED(pType->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)))
        text += static_cast<INT32>(stride) < 0 ? " bottom-up" : " top-down";
    return text;
}

HRESULT CTopologyChain::Read(IMFTopology* pTopology)
{
    // Cleared before anything can fail, so a failed Read leaves an empty chain. Update relies on
    // its own copy to get the old one back.
    m_nodes.clear();
    if (!pTopology) return E_POINTER;
    ComPtr<IMFCollection> pSources;
    HRESULT hr = pTopology->GetSourceNodeCollection(pSources.put());
    ComPtr<IUnknown> pFirst;
    // Only the first source and, below, only output 0 of each node are followed, so further
    // branches do not appear in the list.
    if (SUCCEEDED(hr)) hr = pSources->GetElement(0, pFirst.put());
    ComPtr<IMFTopologyNode> pNode;
    if (SUCCEEDED(hr)) hr = pFirst->QueryInterface(IID_IMFTopologyNode, reinterpret_cast<void**>(pNode.put()));
    if (FAILED(hr)) return hr;
    // A topology is a short chain; the bound keeps a looped one finite.
    for (int i = 0; pNode && i < 16; ++i)
    {
        ChainNode node;
        ReadNode(pNode.Get(), &node);
        m_nodes.push_back(node);
        ComPtr<IMFTopologyNode> pNext;
        DWORD input = 0;
        // This is the normal way out: the output node has no output to follow, so the call fails
        // there and Read still returns S_OK.
        if (FAILED(pNode->GetOutput(0, pNext.put(), &input))) break;
        pNode = pNext;
    }
    return S_OK;
}

namespace
{
IUnknown* Identity(IUnknown* pObject)
{
    ComPtr<IUnknown> pIdentity;
    if (pObject) pObject->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pIdentity.put()));
    return pIdentity.Get();  // compared only, never called
}
}

// Reads the topology again without losing types that were known before. If the read fails or the
// number of nodes has changed, the old chain is put back, with S_FALSE for the changed number.
HRESULT CTopologyChain::Update(IMFTopology* pTopology)
{
    const std::vector<ChainNode> before = m_nodes;
    HRESULT hr = Read(pTopology);
    if (FAILED(hr) || before.size() != m_nodes.size())
    {
        m_nodes = before;
        return FAILED(hr) ? hr : S_FALSE;
    }
    // Entries are paired by position, which the equal sizes allow. A node that read "RGB32
    // 640x480" before and "(no type)" now keeps the former; a newly read type replaces the old
    // one.
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        if (m_nodes[i].inputType == kNoType) m_nodes[i].inputType = before[i].inputType;
        if (m_nodes[i].outputType == kNoType) m_nodes[i].outputType = before[i].outputType;
    }
    return S_OK;
}

// The result points into m_nodes, so the next Read or Update makes it invalid. A null pObject
// finds nothing, even if a node has no object itself.
const ChainNode* CTopologyChain::Find(IUnknown* pObject) const
{
    IUnknown* pIdentity = Identity(pObject);
    for (const ChainNode& node : m_nodes)
        if (pIdentity && node.pObject == pIdentity) return &node;
    return nullptr;
}

std::string CTopologyChain::Describe(IUnknown* pOurs) const
{
    IUnknown* pIdentity = Identity(pOurs);
    std::string text;
    for (const ChainNode& node : m_nodes)
    {
        if (!text.empty()) text += " -> ";
        // The caller's own transform is named by identity, whatever class id its node carries;
        // with pOurs null each node keeps the name it was read with.
        text += pIdentity && node.pObject == pIdentity ? std::string("callback transform") : node.name;
        std::string types;
        if (!node.inputType.empty()) types = node.inputType;
        // The inner arrow appears only when both sides are known, as in "source (RGB32 640x480) ->
        // callback transform (RGB32 640x480 -> RGB32 640x480)".
        if (!node.inputType.empty() && !node.outputType.empty()) types += " -> ";
        if (!node.outputType.empty()) types += node.outputType;
        if (!types.empty()) text += " (" + types + ")";
    }
    return text;
}
