#pragma once
// One picture that tiles every N-th input frame as a small copy of what came
// out for it, labelled with the frame's number (from 1, as the callback
// counts) and its fate: kept, repeated (amber, framed) or dropped (red, crossed).

#include "DibImage.h"
#include "FrameFates.h"

#include <windows.h>

#include <map>
#include <vector>

class CContactSheet
{
public:
    static constexpr UINT32 kMaxTiles = 60;
    static constexpr UINT32 kColumns = 6;

    // every 0: chosen so that at most kMaxTiles tiles are shown.
    void Begin(UINT32 inputFrames, UINT32 every, UINT32 frameWidth, UINT32 frameHeight);
    UINT32 Every() const { return m_every; }
    bool Wants(UINT32 inputIndex) const { return m_every && inputIndex % m_every == 0; }

    // The number of input frames, once known for sure; the tiles stay every N-th.
    void SetInputFrames(UINT32 inputFrames) { m_inputFrames = inputFrames; }
    // Keeps a small copy of the output for that input frame.
    HRESULT AddPicture(UINT32 inputIndex, const CDibImage& frame);
    // fates: per input frame.
    HRESULT Render(const std::vector<FrameFate>& fates, CDibImage* pSheet) const;

private:
    UINT32 m_inputFrames = 0;
    UINT32 m_every = 0;
    UINT32 m_thumbWidth = 0;
    UINT32 m_thumbHeight = 0;
    std::map<UINT32, CDibImage> m_pictures;
};
